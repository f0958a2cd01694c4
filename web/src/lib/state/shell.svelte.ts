// The root state of the overlay page: the settings kept in local storage, the data documents, the
// zone, the banners' state, and the operations every view calls. One instance per page; App.svelte
// creates it, starts it on mount and stops it when the page is torn down.
import * as bridge from '../bridge';
import type { BridgeEvent, UpdateInfo } from '../bridge';
import { appVersion } from '../config';
import type { AnointsFeed, BuildPreset, EconomyFeed } from '../documents';
import { takeFeeds, type DetectedBuild } from '../feeds';
import { parseItemText } from '../item/parser';
import type { ParsedItem } from '../item/types';
import { matchDetectedBuild } from './detection';
import { keyAction } from './keys';
import { DEFAULT_UI_SCALE, rootFontSize, stepScale } from './scale';
import { DEFAULT_BUILD_KEY, DEFAULT_STAGE, isStageLevel, restoreSettings, type AutoTradeMode } from './settings';
import { browserStore, readKey, removeKey, STORAGE_KEYS as K, writeKey, type StoreSource } from './storage';

export type View = 'appraise' | 'shop' | 'dump' | 'sync';

/** The events the page subscribes to, in the order it subscribes. */
export const SUBSCRIBED_EVENTS = [
  'appraise-item',
  'appraise-hint',
  'open-dump-bar',
  'open-appraiser',
  'refresh-feeds',
  'zone-changed',
  'save-equipped-weapon',
  'deep-link-sync',
] as const;

export const HINT_MS = 4500;
export const UPDATE_CHECK_DELAY_MS = 2500;
export const FEEDS_FAILED_TEXT = 'Failed to load Tarvik feeds';

export interface Timers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

interface KeyTarget {
  addEventListener(type: 'keydown', fn: (e: KeyboardEvent) => void): void;
  removeEventListener(type: 'keydown', fn: (e: KeyboardEvent) => void): void;
}

export interface ShellDeps {
  invoke: typeof bridge.invoke;
  listen: typeof bridge.listen;
  openUrl: (url: string) => Promise<unknown>;
  startDragging: () => Promise<unknown>;
  updater: Pick<typeof bridge.updater, 'check' | 'downloadAndInstall'>;
  relaunch: () => Promise<unknown>;
  store: StoreSource;
  timers: Timers;
  keyTarget: KeyTarget | null;
  /** Where the text size is applied (the document's root element). */
  root: { style: { fontSize: string } } | null;
  /** The item-text parser; the saved weapon is kept as a parsed item. */
  parseItemText: (text: string) => ParsedItem | null;
}

export function browserDeps(overrides: Partial<ShellDeps> = {}): ShellDeps {
  return {
    invoke: bridge.invoke,
    listen: bridge.listen,
    openUrl: bridge.openUrl,
    startDragging: bridge.appWindow.startDragging,
    updater: bridge.updater,
    relaunch: bridge.relaunch,
    store: browserStore,
    timers: {
      setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
      clearTimeout: (h) => globalThis.clearTimeout(h as number),
      setInterval: (fn, ms) => globalThis.setInterval(fn, ms),
      clearInterval: (h) => globalThis.clearInterval(h as number),
    },
    keyTarget: typeof window === 'undefined' ? null : window,
    root: typeof document === 'undefined' ? null : document.documentElement,
    parseItemText,
    ...overrides,
  };
}

/**
 * What the views plug into the shell: the shell routes events and keys to them. Each starts as a
 * no-op until its view installs it.
 */
export interface ShellHooks {
  appraiseText(text: string): void;
  showOlderEntry(): void;
  showNewerEntry(): void;
  handleDeepLink(url: string): void;
  /** After a feed reply has been taken (an appraisal shown without rows builds them now). */
  feedsArrived(): void;
  /** When the countdown ends with a query waiting. */
  runPendingQuery(query: unknown, entryId: string | null): void;
}

function noHooks(): ShellHooks {
  return {
    appraiseText() {},
    showOlderEntry() {},
    showNewerEntry() {},
    handleDeepLink() {},
    feedsArrived() {},
    runPendingQuery() {},
  };
}

const IN_DRAG_EXCLUDED = 'button, input, select, textarea, a';

export class PageShell {
  readonly deps: ShellDeps;
  readonly hooks: ShellHooks = noHooks();

  view = $state<View>('appraise');
  builds = $state.raw<BuildPreset[]>([]);
  economy = $state.raw<EconomyFeed | null>(null);
  anointsFeed = $state.raw<AnointsFeed | null>(null);
  feedsLoading = $state(true);
  feedsError = $state('');
  poe2Dir = $state('');
  clientLogPath = $state('');
  zoneName = $state('');
  areaLevel = $state<number | null>(null);
  campaignDone = $state<unknown[]>([]);
  hideoutHotkeyOn = $state(false);
  alwaysOnTop = $state(false);
  savedWeapon = $state.raw<ParsedItem | null>(null);
  hintText = $state('');
  cooldownSecs = $state(0);
  pendingQuery = $state.raw<unknown>(null);
  pendingEntryId = $state<string | null>(null);
  autoTradeMode = $state<AutoTradeMode>('as-only');
  /** The appraisal history, newest first (restored here, kept by the appraisal view). */
  history = $state.raw<unknown[]>([]);
  /** Text of the last build detection (co-pilot). */
  detectMessage = $state('');

  availableUpdate = $state.raw<UpdateInfo | null>(null);
  updating = $state(false);
  updateStatus = $state('');

  #uiScale = $state(DEFAULT_UI_SCALE);
  #activeBuildKey = $state(DEFAULT_BUILD_KEY);
  #activeStage = $state(DEFAULT_STAGE);

  /** Nothing is written to storage before the start-up restore has run. */
  #restored = false;
  #started = false;
  #stopped = false;
  #hintTimer: unknown = null;
  #updateTimer: unknown = null;
  #countdownTimer: unknown = null;
  #stops: Array<() => void> = [];
  #teardowns: Array<() => void> = [];
  #keyListener = (e: KeyboardEvent) => this.handleKeyDown(e);

  constructor(deps: ShellDeps) {
    this.deps = deps;
  }

  get uiScale(): number {
    return this.#uiScale;
  }
  set uiScale(value: number) {
    this.#uiScale = value;
    if (this.#restored) this.#storeScale();
  }

  get activeBuildKey(): string {
    return this.#activeBuildKey;
  }
  set activeBuildKey(value: string) {
    this.#activeBuildKey = value;
    if (this.#restored) this.#storeBuild();
  }

  get activeStage(): number {
    return this.#activeStage;
  }
  set activeStage(value: number) {
    this.#activeStage = value;
    if (this.#restored) this.#storeBuild();
  }

  /** The chosen build: the one named by `activeBuildKey`, else the first, else none. */
  get activeBuild(): BuildPreset | null {
    return this.builds.find((b) => b.key === this.activeBuildKey) ?? this.builds[0] ?? null;
  }

  /** The build count shown in texts: 27 until a build list has arrived. */
  get buildCount(): number {
    return this.builds.length || 27;
  }

  /** The line under the header's title. */
  get headerLine(): string {
    if (this.zoneName) {
      const lv = this.areaLevel ? ` · Lv ${this.areaLevel}` : '';
      return `${this.zoneName}${lv} · ${this.buildCount} Builds`;
    }
    return `PoE2 1.0 · ${this.buildCount} Builds · v${appVersion}`;
  }

  #storeScale(): void {
    if (this.deps.root) this.deps.root.style.fontSize = rootFontSize(this.#uiScale);
    writeKey(this.deps.store, K.uiScale, String(this.#uiScale));
  }

  #storeBuild(): void {
    writeKey(this.deps.store, K.activeBuild, this.#activeBuildKey);
    writeKey(this.deps.store, K.activeStage, String(this.#activeStage));
  }

  /** Start-up: restore, load the documents, the update timer, the keyboard, the events. */
  start(): void {
    if (this.#started) return;
    this.#started = true;
    this.restore();
    void this.loadFeeds(false);
    this.#updateTimer = this.deps.timers.setTimeout(() => {
      this.#updateTimer = null;
      void this.checkForUpdate(false);
    }, UPDATE_CHECK_DELAY_MS);
    this.deps.keyTarget?.addEventListener('keydown', this.#keyListener);
    this.#subscribe();
  }

  /** The settings restore; afterwards the text size is applied and stored, and the build stored. */
  restore(): void {
    const { settings: s } = restoreSettings(this.deps.store, (t) => this.deps.parseItemText(t));
    if (s.uiScale !== undefined) this.#uiScale = s.uiScale;
    if (s.autoTradeMode) this.autoTradeMode = s.autoTradeMode;
    if (s.activeBuildKey) this.#activeBuildKey = s.activeBuildKey;
    if (s.activeStage !== undefined) this.#activeStage = s.activeStage;
    if (s.savedWeapon !== undefined) this.savedWeapon = s.savedWeapon;
    if (s.history) this.history = s.history;
    if (s.campaignDone) this.campaignDone = s.campaignDone;
    if (s.hideoutHotkeyOn) {
      this.hideoutHotkeyOn = true;
      this.deps.invoke('set_hideout_hotkey', { enabled: true }).catch(() => {});
    }
    if (s.alwaysOnTop) {
      this.alwaysOnTop = true;
      this.deps.invoke('set_always_on_top', { pinned: true }).catch(() => {});
    }
    this.#restored = true;
    this.#storeScale();
    this.#storeBuild();
  }

  #subscribe(): void {
    for (const name of SUBSCRIBED_EVENTS) {
      this.deps
        .listen<unknown>(name, (e) => this.#route(e))
        .then((stop) => {
          if (this.#stopped) stop();
          else this.#stops.push(stop);
        })
        .catch(() => {});
    }
  }

  #route(e: BridgeEvent<unknown>): void {
    const p = e.payload;
    switch (e.event) {
      case 'appraise-item':
        if (typeof p === 'string') this.hooks.appraiseText(p);
        break;
      case 'appraise-hint':
        if (typeof p === 'string') this.showHint(p);
        break;
      case 'open-dump-bar':
        this.view = 'dump';
        break;
      case 'open-appraiser':
        this.view = 'appraise';
        break;
      case 'refresh-feeds':
        void this.loadFeeds(true);
        break;
      case 'zone-changed':
        this.zoneChanged(p);
        break;
      case 'save-equipped-weapon':
        if (typeof p === 'string') this.saveEquippedWeapon(p);
        break;
      case 'deep-link-sync':
        if (typeof p === 'string') this.hooks.handleDeepLink(p);
        break;
    }
  }

  /** A "zone-changed" payload; one without a zone name is ignored. */
  zoneChanged(payload: unknown): void {
    if (typeof payload !== 'object' || payload === null) return;
    const z = payload as { zone?: unknown; area_level?: unknown; log_path?: unknown };
    if (typeof z.zone !== 'string') return;
    this.zoneName = z.zone;
    this.areaLevel = typeof z.area_level === 'number' && Number.isFinite(z.area_level) ? z.area_level : null;
    if (typeof z.log_path === 'string' && z.log_path !== '') this.clientLogPath = z.log_path;
  }

  /** The saved-weapon intake: only an item with weapon stats is kept; its text is stored. */
  saveEquippedWeapon(text: string): void {
    let item: ParsedItem | null = null;
    try {
      item = this.deps.parseItemText(text);
    } catch {
      item = null;
    }
    if (!item?.weaponStats) return;
    this.savedWeapon = item;
    writeKey(this.deps.store, K.equippedWeapon, item.raw);
  }

  /** Clears the saved weapon and its stored text. */
  clearSavedWeapon(): void {
    this.savedWeapon = null;
    removeKey(this.deps.store, K.equippedWeapon);
  }

  async loadFeeds(forceRefresh = false): Promise<void> {
    this.feedsLoading = true;
    this.feedsError = '';
    try {
      const reply = await this.deps.invoke<unknown>('load_tarvik_feeds', { forceRefresh });
      this.#takeFeeds(reply);
    } catch (e) {
      const text = typeof e === 'string' ? e : e instanceof Error ? e.message : '';
      this.feedsError = text || FEEDS_FAILED_TEXT;
    } finally {
      this.feedsLoading = false;
    }
  }

  #takeFeeds(reply: unknown): void {
    const f = takeFeeds(reply);
    this.builds = f.builds;
    this.economy = f.economy;
    this.anointsFeed = f.anoints;
    this.poe2Dir = f.poe2Dir;
    this.clientLogPath = f.clientLogPath;
    if (f.detectedBuild && !readKey(this.deps.store, K.myBuild)) this.#applyDetection(f.detectedBuild);
    if (this.builds.length > 0 && !this.builds.some((b) => b.key === this.activeBuildKey)) {
      this.activeBuildKey = this.builds[0].key;
    }
    this.hooks.feedsArrived();
  }

  #applyDetection(detected: DetectedBuild): void {
    const build = matchDetectedBuild(detected, this.builds);
    if (!build) return;
    this.activeBuildKey = build.key;
    if (isStageLevel(detected.stage_level)) this.activeStage = detected.stage_level;
    this.detectMessage = `Auto-detected from ${detected.source ?? ''}.`;
  }

  showHint(text: string): void {
    this.hintText = text;
    if (this.#hintTimer !== null) this.deps.timers.clearTimeout(this.#hintTimer);
    this.#hintTimer = this.deps.timers.setTimeout(() => {
      this.#hintTimer = null;
      this.hintText = '';
    }, HINT_MS);
  }

  dismissHint(): void {
    this.hintText = '';
  }

  stepUiScale(step: 1 | -1): void {
    this.uiScale = stepScale(this.uiScale, step);
  }

  async toggleHideoutHotkey(): Promise<void> {
    const on = !this.hideoutHotkeyOn;
    this.hideoutHotkeyOn = on;
    writeKey(this.deps.store, K.hideoutHotkey, on ? '1' : '0');
    try {
      await this.deps.invoke('set_hideout_hotkey', { enabled: on });
    } catch {
      /* the switch stays as set */
    }
  }

  async togglePinned(): Promise<void> {
    const on = !this.alwaysOnTop;
    this.alwaysOnTop = on;
    writeKey(this.deps.store, K.alwaysOnTop, on ? '1' : '0');
    try {
      await this.deps.invoke('set_always_on_top', { pinned: on });
    } catch {
      /* the page keeps the new value */
    }
  }

  openExternal(address: string): void {
    if (!address) return;
    this.deps.openUrl(address).catch(() => {});
  }

  hideWindow(): void {
    this.deps.invoke('hide_overlay').catch(() => {});
  }

  minimizeWindow(): void {
    this.deps.invoke('minimize_overlay').catch(() => {});
  }

  startWindowDrag(event: MouseEvent): void {
    if (event.button !== 0) return;
    const target = event.target as Element | null;
    if (target && typeof target.closest === 'function' && target.closest(IN_DRAG_EXCLUDED)) return;
    this.deps.startDragging().catch(() => {});
  }

  handleKeyDown(event: KeyboardEvent): void {
    const target = event.target as Element | null;
    const action = keyAction(
      {
        key: event.key,
        ctrlKey: event.ctrlKey,
        metaKey: event.metaKey,
        altKey: event.altKey,
        targetTag: target && 'tagName' in target ? target.tagName : null,
      },
      { view: this.view, historyLength: this.history.length },
    );
    switch (action) {
      case 'hide':
        this.hideWindow();
        return;
      case 'scale-up':
        event.preventDefault();
        this.stepUiScale(1);
        return;
      case 'scale-down':
        event.preventDefault();
        this.stepUiScale(-1);
        return;
      case 'scale-reset':
        event.preventDefault();
        this.uiScale = DEFAULT_UI_SCALE;
        return;
      case 'older-entry':
        event.preventDefault();
        this.hooks.showOlderEntry();
        return;
      case 'newer-entry':
        event.preventDefault();
        this.hooks.showNewerEntry();
        return;
    }
  }

  /** Starts or lengthens the Trade2 countdown (never shortens it). */
  startCooldownCountdown(seconds: number): void {
    const n = Math.max(1, Math.ceil(Number.isFinite(seconds) ? seconds : 1));
    this.cooldownSecs = Math.max(this.cooldownSecs, n);
    if (this.#countdownTimer !== null) return;
    this.#countdownTimer = this.deps.timers.setInterval(() => {
      if (this.cooldownSecs <= 1) {
        this.cooldownSecs = 0;
        this.deps.timers.clearInterval(this.#countdownTimer);
        this.#countdownTimer = null;
        if (this.pendingQuery !== null) {
          const query = this.pendingQuery;
          const entryId = this.pendingEntryId;
          this.pendingQuery = null;
          this.pendingEntryId = null;
          this.hooks.runPendingQuery(query, entryId);
        }
      } else {
        this.cooldownSecs -= 1;
      }
    }, 1000);
  }

  /** Drops the query waiting for the countdown; the countdown goes on. */
  cancelPendingQuery(): void {
    this.pendingQuery = null;
    this.pendingEntryId = null;
  }

  async checkForUpdate(hints = false): Promise<void> {
    try {
      const found = await this.deps.updater.check();
      if (found) {
        this.availableUpdate = found;
        this.updateStatus = '';
      } else if (hints) {
        this.showHint(`You are on the latest version of Tarvik Companion (v${appVersion}).`);
      }
    } catch (e) {
      if (hints) this.showHint(`Update check unavailable right now (${errorText(e) || 'offline'}).`);
    }
  }

  async installUpdate(): Promise<void> {
    const update = this.availableUpdate;
    if (!update || this.updating) return;
    this.updating = true;
    this.updateStatus = `Downloading v${update.version}...`;
    try {
      await this.deps.updater.downloadAndInstall((ev) => {
        if (ev.event === 'Finished') this.updateStatus = 'Installing update & restarting...';
      });
      await this.deps.relaunch();
    } catch (e) {
      this.updating = false;
      this.updateStatus = `Update failed: ${errorText(e) || 'try again'}`;
    }
  }

  dismissUpdate(): void {
    this.availableUpdate = null;
  }

  /** Registers a clean-up for tear-down (a view's own timers). */
  onTeardown(fn: () => void): void {
    this.#teardowns.push(fn);
  }

  /** Tear-down: the key listener, every timer and every event subscription. */
  stop(): void {
    if (this.#stopped) return;
    this.#stopped = true;
    this.deps.keyTarget?.removeEventListener('keydown', this.#keyListener);
    const t = this.deps.timers;
    if (this.#hintTimer !== null) t.clearTimeout(this.#hintTimer);
    if (this.#updateTimer !== null) t.clearTimeout(this.#updateTimer);
    if (this.#countdownTimer !== null) t.clearInterval(this.#countdownTimer);
    this.#hintTimer = this.#updateTimer = this.#countdownTimer = null;
    for (const fn of this.#teardowns.splice(0)) {
      try {
        fn();
      } catch {
        /* keep tearing down */
      }
    }
    for (const stop of this.#stops.splice(0)) stop();
  }
}

function errorText(e: unknown): string {
  if (typeof e === 'string') return e;
  if (e instanceof Error) return e.message;
  return '';
}
