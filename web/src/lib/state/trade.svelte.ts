// The appraisal's live Trade2 comparison: the auto-trade mode, the floors and choices that shape its
// query, and the query itself with its reply put into the entry it was asked for.
import { errorText } from '../errors';
import { appraisalQueryChaosEx, appraisalQueryDivineEx, queryLeague } from '../feeds';
import { buildRareQuery, DEFAULT_ROLL_FLOOR_PCT, rareStatFiltersFor } from '../item/query';
import type { Appraisal, ParsedItem, Trade2Query, TradeStatFilter } from '../item/types';
import { autoRunFlag, nextAutoTradeMode, type AutoTradeMode } from '../trade/auto';
import { failureRecord, isRefusedByRateLimit, rateLimitSecs, readTradeResult } from '../trade/result';
import { canQueryRare, dpsFloorFor, fieldNumber, keepTicks, queryDpsFloor } from '../trade/rows';
import {
  currentUniqueQuery,
  freshUniqueSettings,
  missingSlotAffixes,
  REOPENED_UNIQUE_SETTINGS,
  toggleCorrupted,
  type UniqueCorrupted,
  type UniqueSettings,
} from '../trade/unique';
import type { AppraisalState } from './appraisal.svelte';
import type { CooldownState } from './cooldown.svelte';
import type { PageDeps } from './deps';
import type { FeedsState } from './feeds.svelte';
import { STORAGE_KEYS as K, writeKey } from '../settings/storage';

type TradeDeps = Pick<PageDeps, 'invoke' | 'store'>;

interface Slices {
  feeds: FeedsState;
  cooldown: CooldownState;
  appraisal: AppraisalState;
}

export class TradeState {
  autoTradeMode = $state<AutoTradeMode>('as-only');
  tradeSearching = $state(false);
  rollFloorPct = $state(DEFAULT_ROLL_FLOOR_PCT);
  #dpsFloorOn = $state(true);
  /** An emptied field holds null. */
  dpsFloor = $state<number | null>(0);
  uniqueCorrupted = $state<UniqueCorrupted>('any');
  #uniqueSocketsOn = $state(false);

  #deps: TradeDeps;
  #s: Slices;

  constructor(deps: TradeDeps, slices: Slices) {
    this.#deps = deps;
    this.#s = slices;
  }

  restore(mode: AutoTradeMode | undefined): void {
    if (mode) this.autoTradeMode = mode;
  }

  toggleAutoTradeMode(): void {
    this.autoTradeMode = nextAutoTradeMode(this.autoTradeMode);
    writeKey(this.#deps.store, K.autoTradeMode, this.autoTradeMode);
  }

  /** League and currency values sent with every comparison query. */
  get queryValues(): { league: string; divineEx: number; chaosEx: number } {
    const economy = this.#s.feeds.economy;
    return { league: queryLeague(economy), divineEx: appraisalQueryDivineEx(economy), chaosEx: appraisalQueryChaosEx(economy) };
  }

  get #item(): ParsedItem | null {
    return this.#s.appraisal.currentAppraisal?.item ?? null;
  }

  get #weapon(): boolean {
    return this.#item?.weaponStats != null;
  }

  // ---- Settings around a new appraisal or a reopened entry ----

  /** A new item: roll floor 80, its DPS floor, and the unique choices taken from the item. */
  resetForNewAppraisal(item: ParsedItem): void {
    this.rollFloorPct = DEFAULT_ROLL_FLOOR_PCT;
    this.resetDpsFloor(item, DEFAULT_ROLL_FLOOR_PCT);
    this.#takeUnique(freshUniqueSettings(item));
  }

  /**
   * A reopened entry: no unique choices, nothing searching, its DPS floor at the current roll floor. A
   * comparison waiting for the cooldown ends unless it belongs to this entry: nothing is sent for an
   * item no longer on screen.
   */
  resetForReopenedEntry(item: ParsedItem | null): void {
    this.#takeUnique(REOPENED_UNIQUE_SETTINGS);
    this.tradeSearching = false;
    this.resetDpsFloor(item);
    if (!this.#isShown(this.#s.cooldown.pendingEntryId)) this.#s.cooldown.cancelPendingQuery();
  }

  #takeUnique(s: UniqueSettings): void {
    this.uniqueCorrupted = s.uniqueCorrupted;
    this.#uniqueSocketsOn = s.uniqueSocketsOn;
  }

  resetDpsFloor(item: ParsedItem | null, pct = this.rollFloorPct): void {
    const f = dpsFloorFor(item, pct);
    this.#dpsFloorOn = f.dpsFloorOn;
    this.dpsFloor = f.dpsFloor;
  }

  /** The automatic-query rule of a new appraisal (its rows built at the roll floor 80). */
  wantsAutoQuery(appraisal: Appraisal, rows: readonly TradeStatFilter[]): boolean {
    return autoRunFlag({
      mode: this.autoTradeMode,
      excluded: this.#s.appraisal.cardCase !== 'rare',
      grade: appraisal.grade.letter,
      weapon: appraisal.item.weaponStats !== null,
      rows,
    });
  }

  // ---- Edits of the floors and rows ----

  setRollFloorPct(pct: number): void {
    this.rollFloorPct = pct;
    const a = this.#s.appraisal;
    const item = this.#item;
    if (!item) return;
    if (item.weaponStats) this.dpsFloor = dpsFloorFor(item, pct).dpsFloor;
    const fit = a.focusedFit;
    if (!fit) return;
    a.setRows(keepTicks(rareStatFiltersFor(fit, item, pct), a.editableFilters));
  }

  setDpsFloor(value: unknown): void {
    this.dpsFloor = fieldNumber(value);
  }

  setRowEnabled(index: number, enabled: boolean): void {
    this.#s.appraisal.editRow(index, { enabled });
  }

  setRowMin(index: number, value: unknown): void {
    this.#s.appraisal.editRow(index, { minVal: fieldNumber(value) });
  }

  /** Whether the weapon's DPS floor is part of the rare comparison. */
  get dpsFloorOn(): boolean {
    return this.#dpsFloorOn;
  }
  setDpsFloorOn(on: boolean): void {
    this.#dpsFloorOn = on;
  }

  /** Whether the unique comparison asks for the item's socket count. */
  get uniqueSocketsOn(): boolean {
    return this.#uniqueSocketsOn;
  }
  toggleUniqueSockets(): void {
    this.#uniqueSocketsOn = !this.#uniqueSocketsOn;
  }

  toggleUniqueCorrupted(chip: 'yes' | 'no'): void {
    this.uniqueCorrupted = toggleCorrupted(this.uniqueCorrupted, chip);
  }

  // ---- What the comparison shows ----

  get #dpsFloorState() {
    return { dpsFloorOn: this.#dpsFloorOn, dpsFloor: this.dpsFloor };
  }

  /** "Query Trade2 Here" of a rare: an enabled row, or a DPS floor in force. */
  get canQueryRare(): boolean {
    return canQueryRare(this.#s.appraisal.editableFilters, this.#weapon, this.#dpsFloorState);
  }

  /** The rare query of the focused fit and the rows, or null without a focused fit. */
  get rareQuery(): Trade2Query | null {
    const fit = this.#s.appraisal.focusedFit;
    if (!fit) return null;
    return buildRareQuery(fit.tradeCategory, this.#s.appraisal.editableFilters, queryDpsFloor(this.#weapon, this.#dpsFloorState));
  }

  /** The unique query of the shown unique, or null when no unique is shown. */
  get currentUniqueQuery(): Trade2Query | null {
    const a = this.#s.appraisal.currentAppraisal;
    const unique = this.#s.appraisal.uniqueSearch;
    if (!a || !unique) return null;
    return currentUniqueQuery(unique, a.item, this, this.#s.appraisal.editableFilters);
  }

  /** The countdown's seconds while the shown comparison waits for it to end, else 0. */
  get queuedSecs(): number {
    const c = this.#s.cooldown;
    return c.pendingQuery !== null && this.#isShown(c.pendingEntryId) ? c.cooldownSecs : 0;
  }

  /** A query asked for this entry still belongs on screen (no entry: the appraisal shown without one). */
  #isShown(entryId: string | null): boolean {
    return entryId === null || entryId === this.#s.appraisal.shownEntryId;
  }

  missingSlotAffixes(n = 4) {
    return missingSlotAffixes(this.#s.appraisal.focusedFit, n);
  }

  // ---- The query ----

  /** Runs one comparison; returns once its reply has been handled. Never fails. */
  async queryAppraisalTrade(given?: Trade2Query): Promise<void> {
    const { appraisal, cooldown } = this.#s;
    if (!appraisal.currentAppraisal) return;
    if (!given && !appraisal.focusedFit) return;
    const entryId = appraisal.shownEntryId;
    const query = given ?? this.rareQuery!;
    if (cooldown.cooldownSecs > 0) {
      cooldown.holdQuery(query, entryId);
      return;
    }
    cooldown.cancelPendingQuery();
    this.tradeSearching = true;
    appraisal.clearResult();
    const values = this.queryValues;
    try {
      const reply = readTradeResult(await this.#deps.invoke('query_trade2', { ...values, queryPayload: query }));
      const wait = rateLimitSecs(reply);
      if (wait > 0) cooldown.startCooldownCountdown(wait);
      if (wait > 0 && isRefusedByRateLimit(reply)) {
        // Runs again when the countdown ends, unless the player has moved on to another item.
        if (this.#isShown(entryId)) cooldown.holdQuery(query, entryId);
      } else {
        appraisal.takeResult(entryId, reply);
      }
    } catch (e) {
      // A rejected call leaves no trace in an entry that is no longer shown.
      appraisal.takeFailure(entryId, failureRecord(values.league, query, errorText(e)));
    } finally {
      this.tradeSearching = false;
    }
  }
}
