// The player's settings in the web view's local storage: the ten keys and guarded access to them.

export const STORAGE_KEYS = {
  uiScale: 'tarvik_ui_scale_v1',
  activeBuild: 'tarvik_active_build',
  activeStage: 'tarvik_active_stage',
  equippedWeapon: 'tarvik_equipped_weapon',
  history: 'tarvik_appraisal_history_v1',
  campaignDone: 'tarvik_campaign_done_v1',
  hideoutHotkey: 'tarvik_f5_hideout_v1',
  alwaysOnTop: 'tarvik_always_on_top_v1',
  autoTradeMode: 'tarvik_auto_trade_mode_v1',
  myBuild: 'tarvik_my_build',
} as const;

/** The part of the Storage interface the page uses. */
export interface KeyValueStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

/** Returns the page's local storage; even looking it up may throw (storage switched off). */
export type StoreSource = () => KeyValueStore | null | undefined;

export const browserStore: StoreSource = () => (typeof localStorage === 'undefined' ? null : localStorage);

/** Reads a key; throws when storage cannot be read (the start-up restore stops on that). */
export function readKeyOrThrow(source: StoreSource, key: string): string | null {
  const store = source();
  if (!store) throw new Error('local storage is not available');
  return store.getItem(key);
}

/** Reads a key; a storage that cannot be read counts as holding nothing. */
export function readKey(source: StoreSource, key: string): string | null {
  try {
    return readKeyOrThrow(source, key);
  } catch {
    return null;
  }
}

/** Writes a key; a failing write (no storage, quota exceeded) is ignored. */
export function writeKey(source: StoreSource, key: string, value: string): void {
  try {
    source()?.setItem(key, value);
  } catch {
    /* the value in memory stays right for this run */
  }
}

/** Removes a key; a failure is ignored. */
export function removeKey(source: StoreSource, key: string): void {
  try {
    source()?.removeItem(key);
  } catch {
    /* ignored */
  }
}
