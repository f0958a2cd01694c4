// The appraisal view's state: the shown item and everything derived from it, the history of the last
// ten appraisals, and the flows from an item text to the card. What other concerns do around an
// appraisal (the trade settings, the automatic query) reaches them through `AppraisalFlows`.
import type { TradeResult } from '../commands';
import { exampleText } from '../appraisal/examples';
import { entryForText, HISTORY_LIMIT, newEntryId, withNewEntry, type HistoryEntry } from '../appraisal/history';
import { cardCase, cardVerdict, shownGrade, type CardCase, type CardInputs } from '../appraisal/panels';
import { rowsFor } from '../appraisal/rows';
import { inspectAnoints, type AnointInspection } from '../item/anoints';
import { findBaseAdvice, type BaseAdvice } from '../item/bases';
import { magicBaseGrade, rateCraftPotential, type CraftPotential } from '../item/craft';
import { checkWaystone, type WaystoneCheck } from '../item/waystone';
import { dpsChangePct, isSavedWeapon } from '../item/weapon';
import type { BuildPreset, EconomyFeed } from '../documents';
import { appraiseItem } from '../item/appraise';
import { findUniqueBuilds } from '../item/fit';
import { buildUniqueStatFilters, DEFAULT_ROLL_FLOOR_PCT, rareStatFiltersFor } from '../item/query';
import type { Appraisal, BuildFit, Grade, ItemMod, ParsedItem, TradeStatFilter, UniqueBuildUse } from '../item/types';
import type { BuildState } from './build.svelte';
import type { CooldownState } from './cooldown.svelte';
import type { PageDeps } from './deps';
import type { FeedsState } from './feeds.svelte';
import type { Lifecycle, Timer } from './lifecycle';
import type { ShellState } from './shell.svelte';
import type { WeaponState } from './weapon.svelte';
import { isVariableMod } from '../appraisal/card';
import { memoLast } from '../memo';
import { uniqueSearchOf } from '../trade/unique';
import { focusRunsQuery } from '../trade/auto';
import { STORAGE_KEYS as K, writeKey } from '../settings/storage';

export type RareTab = 'trade' | 'builds' | 'mods';
export type UniqueTab = 'rolls' | 'trade' | 'builds';

export const CARD_FLASH_MS = 280;

/** What the appraisal asks of the concerns above it; the page state supplies these. */
export interface AppraisalFlows {
  /** A new item is shown: reset what belongs to the item (trade settings). */
  newAppraisal(item: ParsedItem): void;
  /** A history entry was reopened. */
  reopenedEntry(item: ParsedItem | null): void;
  /** Whether a new appraisal queries Trade2 by itself. */
  wantsAutoQuery(appraisal: Appraisal, rows: readonly TradeStatFilter[]): boolean;
  /** Runs the shown appraisal's Trade2 comparison. */
  queryTrade(): void;
  /** The filters' minimum as a percentage of the item's rolls. */
  rollFloorPct(): number;
}

type AppraisalDeps = Pick<PageDeps, 'store' | 'now' | 'random' | 'readClipboard' | 'parseItemText'>;

interface Slices {
  shell: ShellState;
  feeds: FeedsState;
  build: BuildState;
  cooldown: CooldownState;
  weapon: WeaponState;
}

export class AppraisalState {
  history = $state.raw<HistoryEntry[]>([]);
  historyIndex = $state(-1);
  currentItemText = $state('');
  focusedBuildKey = $state('');
  #editableFilters = $state<TradeStatFilter[]>([]);
  #tradeResult = $state.raw<TradeResult | null>(null);
  #rareTab = $state<RareTab>('trade');
  #uniqueTab = $state<UniqueTab>('rolls');
  cardFlash = $state(false);

  /** The rare card's open tab. */
  get rareTab(): RareTab {
    return this.#rareTab;
  }
  /** The unique card's open tab. */
  get uniqueTab(): UniqueTab {
    return this.#uniqueTab;
  }
  showRareTab(tab: RareTab): void {
    this.#rareTab = tab;
  }
  showUniqueTab(tab: UniqueTab): void {
    this.#uniqueTab = tab;
  }

  /** The last text parsed (by `appraiseText` too, so that showing its item does not parse again). */
  #parsed: { text: string; item: ParsedItem | null } = { text: '', item: null };
  #appraise = memoLast((item: ParsedItem, builds: readonly BuildPreset[], economy: EconomyFeed | null) => appraiseItem(item, builds, economy));

  readonly currentItem: ParsedItem | null = $derived.by(() => {
    const text = this.currentItemText;
    if (text === '') return null;
    if (this.#parsed.text !== text) this.#parsed = { text, item: this.#parse(text) };
    return this.#parsed.item;
  });

  readonly currentAppraisal: Appraisal | null = $derived.by(() => {
    const item = this.currentItem;
    return item ? this.#appraise(item, this.#s.feeds.builds, this.#s.feeds.economy) : null;
  });

  /** The shown waystone checked against the active build (so choosing another build re-checks it). */
  readonly waystoneCheck: WaystoneCheck | null = $derived.by(() => {
    const item = this.currentItem;
    return item ? checkWaystone(item, this.#s.build.activeBuild) : null;
  });

  /** Chance and crafting advice for a normal or magic item the economy does not price. */
  readonly baseAdvice: BaseAdvice | null = $derived.by(() => {
    const a = this.currentAppraisal;
    // Only an item the card would otherwise judge as a rare gets advice.
    if (!a || cardCase({ appraisal: a, waystone: this.waystoneCheck, baseAdvice: null }) !== 'rare') return null;
    return findBaseAdvice(a.item, this.#s.feeds.economy, this.#s.feeds.builds);
  });

  /** Which panel the card shows, and whether it is a rare's card (see panels.ts). */
  readonly cardCase: CardCase | null = $derived.by(() => {
    const a = this.currentAppraisal;
    return a ? cardCase({ appraisal: a, waystone: this.waystoneCheck, baseAdvice: this.baseAdvice }) : null;
  });

  /** The craft-potential box of the guidance panel, rated with the focused fit. */
  readonly craftPotential: CraftPotential | null = $derived.by(() => {
    const a = this.currentAppraisal;
    if (!a || this.cardCase !== 'rare') return null;
    return rateCraftPotential(a.item, this.focusedFit);
  });

  /** A magic base with high potential shows its craft grade in place of the appraisal's. */
  readonly magicGrade: Grade | null = $derived(magicBaseGrade(this.craftPotential));

  readonly anointInspection: AnointInspection | null = $derived.by(() => {
    const item = this.currentItem;
    return item ? inspectAnoints(item, this.#s.feeds.anointsFeed, this.#s.feeds.economy, this.#s.build.activeBuild) : null;
  });

  readonly #card: CardInputs | null = $derived.by(() => {
    const appraisal = this.currentAppraisal;
    if (!appraisal) return null;
    const saved = this.#s.weapon.savedWeapon;
    const item = appraisal.item;
    return {
      appraisal,
      waystone: this.waystoneCheck,
      baseAdvice: this.baseAdvice,
      magicGrade: this.magicGrade,
      craftPotential: this.craftPotential,
      dpsChangePct: isSavedWeapon(item, saved) ? null : dpsChangePct(item, saved),
    };
  });

  readonly shownGrade: Grade | null = $derived(this.#card ? shownGrade(this.#card) : null);
  readonly #verdict = $derived(this.#card ? cardVerdict(this.#card) : null);
  readonly verdictLabel = $derived(this.#verdict?.label ?? '');
  /** The guidance panel's sentence, in agreement with the verdict. */
  readonly guidance = $derived(this.#verdict?.guidance ?? '');

  /** The unique the card compares on Trade2 by name: a priced unique, or one no price is known for. */
  readonly uniqueSearch: { name: string; base: string } | null = $derived(uniqueSearchOf(this.currentAppraisal));

  readonly focusedFit: BuildFit | null = $derived.by(() => {
    const a = this.currentAppraisal;
    // An item the card cannot judge gets no rare comparison.
    if (!a || a.unjudged) return null;
    return a.rankings.find((f) => f.preset.key === this.focusedBuildKey) ?? a.best;
  });

  readonly activeBuildFit: BuildFit | null = $derived(this.currentAppraisal?.rankings.find((f) => f.preset.key === this.#s.build.activeBuildKey) ?? null);

  readonly variableMods: ItemMod[] = $derived(this.currentItem?.parsedMods.filter(isVariableMod) ?? []);
  readonly fixedMods: ItemMod[] = $derived(this.currentItem?.parsedMods.filter((m) => !isVariableMod(m)) ?? []);

  readonly uniqueBuilds: UniqueBuildUse[] = $derived.by(() => {
    const unique = this.uniqueSearch;
    return unique ? findUniqueBuilds(unique.name, this.#s.feeds.builds) : [];
  });

  /** The shown comparison's rows. */
  get editableFilters(): TradeStatFilter[] {
    return this.#editableFilters;
  }

  /** The shown comparison's Trade2 result. */
  get tradeResult(): TradeResult | null {
    return this.#tradeResult;
  }

  /** The id of the shown history entry, or null when none is shown. */
  get shownEntryId(): string | null {
    return this.history[this.historyIndex]?.id ?? null;
  }

  readonly hasOlderEntry = $derived(this.historyIndex >= 0 && this.historyIndex < this.history.length - 1);
  readonly hasNewerEntry = $derived(this.historyIndex > 0);

  #deps: AppraisalDeps;
  #s: Slices;
  /** Inside a flow that stores the history several times, the one write at its end. */
  #batch: { dirty: boolean } | null = null;
  #flows: AppraisalFlows;
  #flashTimer: Timer;

  constructor(deps: AppraisalDeps, slices: Slices, life: Lifecycle, flows: AppraisalFlows) {
    this.#deps = deps;
    this.#s = slices;
    this.#flows = flows;
    this.#flashTimer = life.timeout();
  }

  #parse(text: string): ParsedItem | null {
    try {
      return this.#deps.parseItemText(text);
    } catch {
      return null;
    }
  }

  #show(text: string, item: ParsedItem | null): void {
    this.#parsed = { text, item };
    this.currentItemText = text;
  }

  /** A new appraisal of an item text; a text that does not parse changes nothing. */
  appraiseText(text: string): void {
    const item = this.#parse(text);
    if (item) this.#savingOnce(() => this.#showNew(item));
  }

  /** Runs a flow that stores the history more than once, writing it once at the end. */
  #savingOnce(flow: () => void): void {
    if (this.#batch) return flow();
    const batch = (this.#batch = { dirty: false });
    try {
      flow();
    } finally {
      this.#batch = null;
      if (batch.dirty) this.saveHistory();
    }
  }

  #showNew(item: ParsedItem): void {
    const { shell, cooldown, feeds } = this.#s;
    shell.dismissHint();
    cooldown.cancelPendingQuery();
    this.flashCard();
    this.storeEntryState();
    shell.show('appraise');
    this.#show(item.raw, item);
    this.focusedBuildKey = '';
    this.#rareTab = 'trade';
    this.#uniqueTab = 'rolls';
    this.#flows.newAppraisal(item);
    this.#tradeResult = null;

    const appraisal = this.currentAppraisal!;
    const rows = this.#rows(DEFAULT_ROLL_FLOOR_PCT);
    this.#editableFilters = rows;
    this.addHistoryEntry(item, appraisal, rows);
    if (this.cardCase === 'rare' && appraisal.best) this.focusBuild(appraisal.best, this.#flows.wantsAutoQuery(appraisal, rows));
  }

  /** The rows of the shown appraisal (of its focused fit, for a rare). */
  #rows(rollFloorPct: number, kept?: readonly TradeStatFilter[]): TradeStatFilter[] {
    const a = this.currentAppraisal;
    if (!a || !this.cardCase) return [];
    return rowsFor({
      cardCase: this.cardCase,
      item: a.item,
      uniqueSearch: this.uniqueSearch !== null,
      fit: this.focusedFit,
      builds: this.#s.feeds.builds,
      rollFloorPct,
      kept,
    });
  }

  /** Reads the clipboard and appraises a non-empty text; any failure is ignored. */
  async pasteFromClipboard(): Promise<void> {
    let text: unknown;
    try {
      text = await this.#deps.readClipboard();
    } catch {
      return;
    }
    if (typeof text === 'string' && text.trim() !== '') this.appraiseText(text);
  }

  tryExample(kind: string): void {
    this.appraiseText(exampleText(kind));
  }

  /** Puts a new appraisal at the front of the history (the same text keeps its entry's id). */
  addHistoryEntry(item: ParsedItem, appraisal: Appraisal, rows: readonly TradeStatFilter[]): void {
    const rawText = item.raw.trim();
    const now = this.#deps.now();
    const entry: HistoryEntry = {
      id: entryForText(this.history, rawText)?.id ?? newEntryId(now, this.#deps.random()),
      rawText,
      displayName: item.displayName,
      rarity: item.rarity,
      focusedBuildKey: appraisal.unjudged ? '' : (appraisal.best?.preset.key ?? ''),
      editableFilters: $state.snapshot(rows) as TradeStatFilter[],
      tradeResult: null,
      timestamp: now,
    };
    this.history = withNewEntry(this.history, entry);
    this.historyIndex = 0;
    this.saveHistory();
  }

  /** Copies the focus, the rows and the result into the shown entry and saves the history. */
  storeEntryState(): void {
    const at = this.historyIndex;
    if (at < 0 || at >= this.history.length) return;
    const next = [...this.history];
    next[at] = {
      ...next[at],
      focusedBuildKey: this.focusedBuildKey,
      editableFilters: $state.snapshot(this.#editableFilters),
      tradeResult: this.#tradeResult,
    };
    this.history = next;
    this.saveHistory();
  }

  /** New rows for the shown comparison, stored in its entry. */
  setRows(rows: TradeStatFilter[]): void {
    this.#editableFilters = rows;
    this.storeEntryState();
  }

  /** Ticks or edits the minimum of one shown row, stored in its entry. */
  editRow(index: number, change: Partial<Pick<TradeStatFilter, 'enabled' | 'minVal'>>): void {
    const row = this.#editableFilters[index];
    if (!row) return;
    Object.assign(row, change);
    this.storeEntryState();
  }

  /** A comparison is running: the shown result goes (its entry keeps it until the reply). */
  clearResult(): void {
    this.#tradeResult = null;
  }

  /** A comparison that failed is shown when its entry still is; no other entry keeps it. */
  takeFailure(entryId: string | null, result: TradeResult): void {
    if (entryId !== null && this.shownEntryId !== entryId) return;
    this.#tradeResult = result;
    this.storeEntryState();
  }

  /** Puts a Trade2 result into the entry it was asked for (the shown one keeps it too). */
  takeResult(entryId: string | null, result: TradeResult): void {
    const shown = this.history[this.historyIndex];
    if (entryId === null || shown?.id === entryId) {
      this.#tradeResult = result;
      this.storeEntryState();
      return;
    }
    const at = this.history.findIndex((e) => e.id === entryId);
    if (at < 0) return;
    const next = [...this.history];
    next[at] = { ...next[at], tradeResult: result };
    this.history = next;
    this.saveHistory();
  }

  saveHistory(): void {
    if (this.#batch) {
      this.#batch.dirty = true;
      return;
    }
    writeKey(this.#deps.store, K.history, JSON.stringify(this.history.slice(0, HISTORY_LIMIT)));
  }

  /** Restored entries, sound ones only (see history.ts). */
  restore(history: HistoryEntry[] | undefined): void {
    if (history) this.history = history;
  }

  openHistoryEntry(index: number): void {
    if (!Number.isInteger(index) || index < 0 || index >= this.history.length) return;
    this.#savingOnce(() => this.#open(index));
  }

  #open(index: number): void {
    this.storeEntryState();
    const entry = this.history[index];
    this.historyIndex = index;
    this.#s.shell.show('appraise');
    this.#show(entry.rawText, this.#parse(entry.rawText));
    this.focusedBuildKey = entry.focusedBuildKey;
    this.#tradeResult = entry.tradeResult;
    this.#flows.reopenedEntry(this.currentItem);
    this.#editableFilters = this.#rows(this.#flows.rollFloorPct(), entry.editableFilters);
  }

  showOlderEntry(): void {
    if (this.hasOlderEntry) this.openHistoryEntry(this.historyIndex + 1);
  }

  showNewerEntry(): void {
    if (this.hasNewerEntry) this.openHistoryEntry(this.historyIndex - 1);
  }

  /** Focuses the appraisal on one build fit; with the auto-run flag it may query Trade2. */
  focusBuild(fit: BuildFit | null, autoRun = false): void {
    const item = this.currentItem;
    if (!fit || !item) {
      this.#editableFilters = [];
      this.#tradeResult = null;
      this.storeEntryState();
      return;
    }
    this.focusedBuildKey = fit.preset.key;
    this.#editableFilters = rareStatFiltersFor(fit, item, this.#flows.rollFloorPct());
    this.#tradeResult = null;
    this.storeEntryState();
    if (focusRunsQuery(autoRun, item.weaponStats !== null, this.#editableFilters)) this.#flows.queryTrade();
  }

  flashCard(): void {
    this.cardFlash = true;
    this.#flashTimer.start(() => (this.cardFlash = false), CARD_FLASH_MS);
  }

  /** After the documents arrived: a shown appraisal without rows gets them now. */
  buildMissingRows(): void {
    const a = this.currentAppraisal;
    if (!a || this.#editableFilters.length > 0 || this.cardCase === 'waystone' || this.cardCase === 'base-advice') return;
    this.#editableFilters = this.#rows(this.#flows.rollFloorPct());
    this.storeEntryState();
  }
}
