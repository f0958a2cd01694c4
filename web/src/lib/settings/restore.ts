// Restoring the player's settings at start: one guarded pass over the keys in a fixed order. A key
// that cannot be read, or a history or campaign text that is not JSON, ends the pass there: what was
// taken before stays, the rest keeps its defaults.
import { soundHistory, type HistoryEntry } from '../appraisal/history';
import { isUiScale } from './scale';
import { readKeyOrThrow, STORAGE_KEYS as K, type StoreSource } from './storage';

export const STAGE_LEVELS = [15, 30, 45, 60, 90] as const;
export const DEFAULT_STAGE = 60;
export const DEFAULT_BUILD_KEY = 'druid/frost-wolf';
export const AUTO_TRADE_MODES = ['as-only', 'manual'] as const;
export type AutoTradeMode = (typeof AUTO_TRADE_MODES)[number];

export function isStageLevel(value: unknown): value is number {
  return typeof value === 'number' && (STAGE_LEVELS as readonly number[]).includes(value);
}

export interface RestoredSettings<Item> {
  uiScale?: number;
  autoTradeMode?: AutoTradeMode;
  activeBuildKey?: string;
  activeStage?: number;
  /** Present when a weapon text was stored: the parsed item, or null when it no longer parses. */
  savedWeapon?: Item | null;
  history?: HistoryEntry[];
  campaignDone?: unknown[];
  hideoutHotkeyOn?: boolean;
  alwaysOnTop?: boolean;
}

export interface RestoreOutcome<Item> {
  settings: RestoredSettings<Item>;
  /** False when the pass ended early (unreadable storage or a text that is not JSON). */
  complete: boolean;
}

export function restoreSettings<Item>(source: StoreSource, parseItem: (text: string) => Item | null): RestoreOutcome<Item> {
  const out: RestoredSettings<Item> = {};
  try {
    const scale = Number(readKeyOrThrow(source, K.uiScale));
    if (isUiScale(scale)) out.uiScale = scale;

    const build = readKeyOrThrow(source, K.activeBuild);
    const stage = readKeyOrThrow(source, K.activeStage);
    const weapon = readKeyOrThrow(source, K.equippedWeapon);
    const history = readKeyOrThrow(source, K.history);
    const campaign = readKeyOrThrow(source, K.campaignDone);
    const hideout = readKeyOrThrow(source, K.hideoutHotkey);
    const mode = readKeyOrThrow(source, K.autoTradeMode);

    if (mode === 'manual' || mode === 'as-only') out.autoTradeMode = mode;
    if (build) out.activeBuildKey = build;
    const stageNum = Number(stage);
    if (stage && isStageLevel(stageNum)) out.activeStage = stageNum;
    if (weapon) {
      let item: Item | null = null;
      try {
        item = parseItem(weapon);
      } catch {
        item = null;
      }
      out.savedWeapon = item ?? null;
    }
    if (history) {
      const parsed: unknown = JSON.parse(history);
      if (Array.isArray(parsed)) out.history = soundHistory(parsed);
    }
    if (campaign) {
      const parsed: unknown = JSON.parse(campaign);
      if (Array.isArray(parsed)) out.campaignDone = parsed;
    }
    if (hideout === '1') out.hideoutHotkeyOn = true;
    if (readKeyOrThrow(source, K.alwaysOnTop) === '1') out.alwaysOnTop = true;
    return { settings: out, complete: true };
  } catch {
    return { settings: out, complete: false };
  }
}
