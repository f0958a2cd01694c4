import { describe, expect, it, vi } from 'vitest';
import { NO_MATCH_TEXT, resultArea } from '../trade/result';
import type { PageState } from './page.svelte';
import { STORAGE_KEYS as K } from '../settings/storage';
import { errorReply, listing, okReply, refusedReply, tradeHarness } from './__support__/trade-harness';
import { useFakeTimers } from './__support__/harness';

useFakeTimers();

// Fixtures against the sample documents: an A amulet and S+ boots with 4 enabled rows, a B ring, an S+
// crossbow (weapon), the Headhunter (unique with a price) and a T15 waystone (priced as a stackable).
const flush = () => vi.advanceTimersByTimeAsync(0);

describe('automatic query on a new appraisal', () => {
  it.each([
    ['an A rare with enabled rows', 'rare-amulet-plain', false, true],
    ['an S+ weapon', 'rare-crossbow-thousands-plain', false, true],
    ['a B rare', 'rare-ring-plain', false, false],
    ['a unique with a price', 'unique-belt-headhunter', false, false],
    ['a priced waystone', 'waystone-t15', false, false],
    ['an S+ rare in manual mode', 'rare-boots-corrupted', true, false],
  ])('%s', async (_, fixture, manual, queries) => {
    const h = await tradeHarness({ manual });
    h.appraise(fixture);
    expect(h.trades.length).toBe(queries ? 1 : 0);
    expect(h.page.trade.tradeSearching).toBe(queries);
  });

  it('sends the rare query of the best fit with the appraisal values, a weapon with its DPS floor', async () => {
    const h = await tradeHarness();
    h.appraise('rare-crossbow-thousands-plain');
    const { args } = h.trades[0];
    expect(args).toMatchObject({ league: 'Conquerors of Wraeclast', divineEx: 226.4, chaosEx: 8.3 });
    const filters = (args.queryPayload as { query: { filters: Record<string, unknown> } }).query.filters;
    expect(filters.equipment_filters).toEqual({ filters: { dps: { min: h.page.trade.dpsFloor } } });
    expect(h.page.trade.dpsFloor).toBe(Math.floor((1508 * 80) / 100));
  });

  it('manual mode still queries on request; the toggle is stored', async () => {
    const h = await tradeHarness({ manual: true });
    h.appraise('rare-boots-corrupted');
    expect(h.trades).toHaveLength(0);
    void h.page.queryAppraisalTrade();
    expect(h.trades).toHaveLength(1);
    h.page.trade.toggleAutoTradeMode();
    expect(h.page.trade.autoTradeMode).toBe('as-only');
    expect(h.store.getItem(K.autoTradeMode)).toBe('as-only');
  });
});

describe('replies', () => {
  it('shows listings and stores them in the entry; a rate limit with listings counts down with nothing pending', async () => {
    const h = await tradeHarness();
    h.appraise('rare-amulet-plain');
    h.trades[0].resolve(okReply([listing(12), listing(1.5, 'divine')], { rate_limited_secs: 6 }));
    await flush();
    expect(h.page.trade.tradeSearching).toBe(false);
    expect(h.page.appraisal.tradeResult?.listings).toHaveLength(2);
    expect(h.page.appraisal.history[0].tradeResult?.total_matches).toBe(14);
    expect(h.page.cooldown.cooldownSecs).toBe(6);
    expect(h.page.cooldown.pendingQuery).toBeNull();
  });

  it('a refused search is not shown, re-runs when the countdown ends, and a query meanwhile waits', async () => {
    const h = await tradeHarness();
    h.appraise('rare-amulet-plain');
    const sent = h.trades[0].args.queryPayload;
    h.trades[0].resolve(refusedReply(4));
    await flush();
    expect(h.page.appraisal.tradeResult).toBeNull();
    expect(h.page.cooldown.cooldownSecs).toBe(4);
    expect(h.page.cooldown.pendingQuery).toEqual(sent);

    // Asked again during the countdown: nothing is sent, the query waits in its place.
    await h.page.queryAppraisalTrade();
    expect(h.trades).toHaveLength(1);

    await vi.advanceTimersByTimeAsync(3000);
    expect([h.page.cooldown.cooldownSecs, h.trades.length]).toEqual([1, 1]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(h.page.cooldown.cooldownSecs).toBe(0);
    expect(h.trades).toHaveLength(2);
    expect(h.trades[1].args.queryPayload).toEqual(sent);
    h.trades[1].resolve(okReply([listing(9)]));
    await flush();
    expect(h.page.appraisal.tradeResult?.listings).toHaveLength(1);
  });

  it('a new appraisal during the countdown drops the re-run; Cancel drops it too', async () => {
    const h = await tradeHarness();
    h.appraise('rare-amulet-plain');
    h.trades[0].resolve(refusedReply(5));
    await flush();
    h.appraise('rare-ring-plain'); // grade B: no query of its own
    expect(h.page.cooldown.pendingQuery).toBeNull();
    h.appraise('rare-boots-corrupted'); // its own automatic query waits in the countdown
    expect(h.page.cooldown.pendingEntryId).toBe(h.page.appraisal.history[0].id);
    h.page.cooldown.cancelPendingQuery();
    await vi.advanceTimersByTimeAsync(6000);
    expect(h.trades).toHaveLength(1);
  });

  it('a reply that arrives after the player moved on goes to its own entry', async () => {
    const h = await tradeHarness();
    h.appraise('rare-amulet-plain');
    const asked = h.page.appraisal.history[0].id;
    h.appraise('rare-ring-plain');
    h.trades[0].resolve(okReply([listing(20)]));
    await flush();
    expect(h.page.appraisal.tradeResult).toBeNull();
    const entry = h.page.appraisal.history.find((e) => e.id === asked)!;
    expect(entry.tradeResult?.listings[0].amount).toBe(20);
    expect(JSON.parse(h.store.getItem(K.history)!)[1].tradeResult.listings).toHaveLength(1);
    h.page.appraisal.openHistoryEntry(1);
    expect(h.page.appraisal.tradeResult?.listings[0].amount).toBe(20);
  });

  it('a rejected call shows the failure record, or leaves no trace once another entry is shown', async () => {
    const h = await tradeHarness();
    h.appraise('rare-amulet-plain');
    h.trades[0].reject('Trade2 bridge gone');
    await flush();
    const shown = h.page.appraisal.tradeResult!;
    expect(shown).toMatchObject({ error: 'Trade2 bridge gone', listings: [], total_matches: 0, query_id: '' });
    expect(shown.trade_url).toContain('/trade2/search/poe2/Conquerors%20of%20Wraeclast?q=');
    expect(h.page.appraisal.history[0].tradeResult?.error).toBe('Trade2 bridge gone');

    void h.page.queryAppraisalTrade();
    h.appraise('rare-ring-plain');
    const before = JSON.stringify(h.page.appraisal.history);
    h.trades[1].reject('late failure');
    await flush();
    expect(h.page.appraisal.tradeResult).toBeNull();
    expect(JSON.stringify(h.page.appraisal.history)).toBe(before);
    expect(h.page.trade.tradeSearching).toBe(false);
  });
});

// What the player sees of the shown comparison: its result area and its query button's label.
const area = (page: PageState) => resultArea(page.appraisal.tradeResult, page.trade.tradeSearching, 'rare', page.trade.queuedSecs);

describe('which replies wait for the cooldown', () => {
  it.each([
    ['the native cooldown', refusedReply(8), { kind: 'queued', text: 'Queued · runs in 8 s' }],
    ['a 429 from the service', errorReply('GGG Trade2 rate limit hit — wait ~10s and retry.', 10), { kind: 'queued', text: 'Queued · runs in 10 s' }],
    [
      'a refused search',
      errorReply('Trade2 returned HTTP 400 Bad Request: {"error":{"code":2}}'),
      { kind: 'error', text: 'Trade2 returned HTTP 400 Bad Request: {"error":{"code":2}}' },
    ],
    ['a network failure', errorReply('Trade2 network error: timed out'), { kind: 'error', text: 'Trade2 network error: timed out' }],
    ['a refused fetch', errorReply('Trade2 fetch returned HTTP 404 Not Found: '), { kind: 'error', text: 'Trade2 fetch returned HTTP 404 Not Found: ' }],
    ['a real empty result', okReply([], { min_ex: null, median_ex: null, max_ex: null }), { kind: 'empty', text: NO_MATCH_TEXT.rare }],
  ])('%s', async (_, reply, shown) => {
    const h = await tradeHarness();
    h.appraise('rare-amulet-plain');
    h.trades[0].resolve(reply);
    await flush();
    expect(area(h.page)).toEqual(shown);
    const queued = shown.kind === 'queued';
    expect(h.page.cooldown.pendingQuery !== null).toBe(queued);
    expect(h.page.trade.queuedSecs).toBe(queued ? reply.rate_limited_secs : 0);
    expect(h.page.appraisal.history[0].tradeResult).toEqual(queued ? null : reply);
    // Nothing is sent again by itself, except the queued one when the countdown ends.
    await vi.advanceTimersByTimeAsync(60_000);
    expect(h.trades).toHaveLength(queued ? 2 : 1);
  });

  it('an error while a countdown runs is shown and nothing runs when the countdown ends', async () => {
    const h = await tradeHarness();
    h.appraise('rare-amulet-plain');
    h.trades[0].resolve(okReply([listing(12)], { rate_limited_secs: 6 }));
    await flush();
    await vi.advanceTimersByTimeAsync(6000); // the countdown is over: the next query is sent
    void h.page.queryAppraisalTrade();
    h.trades[1].resolve(errorReply('Trade2 returned HTTP 503 Service Unavailable: down'));
    await flush();
    h.page.cooldown.startCooldownCountdown(5); // say the shop started one meanwhile
    await vi.advanceTimersByTimeAsync(30_000);
    expect(h.trades).toHaveLength(2);
    expect(area(h.page)).toEqual({ kind: 'error', text: 'Trade2 returned HTTP 503 Service Unavailable: down' });
  });

  it('a query asked for during the countdown says it is queued, and when it runs', async () => {
    const h = await tradeHarness({ manual: true });
    h.appraise('rare-amulet-plain');
    h.page.cooldown.startCooldownCountdown(8);
    await h.page.queryAppraisalTrade();
    expect(h.trades).toHaveLength(0);
    expect(area(h.page)).toEqual({ kind: 'queued', text: 'Queued · runs in 8 s' });
    await vi.advanceTimersByTimeAsync(3000);
    expect(area(h.page)).toEqual({ kind: 'queued', text: 'Queued · runs in 5 s' });
    await vi.advanceTimersByTimeAsync(5000);
    expect(h.trades).toHaveLength(1);
    expect(area(h.page)).toEqual({ kind: 'searching' });
  });

  it('reopening another entry ends the queued search; reopening its own keeps it', async () => {
    const h = await tradeHarness({ manual: true });
    h.appraise('rare-amulet-plain');
    h.appraise('rare-boots-corrupted');
    h.page.cooldown.startCooldownCountdown(5);
    await h.page.queryAppraisalTrade(); // queued for the boots, the shown entry 0
    h.page.appraisal.openHistoryEntry(0);
    expect(h.page.trade.queuedSecs).toBe(5);
    h.page.appraisal.openHistoryEntry(1);
    expect(h.page.cooldown.pendingQuery).toBeNull();
    h.page.appraisal.openHistoryEntry(0);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(h.trades).toHaveLength(0);
  });

  it('a cooldown reply that comes after the player moved on queues nothing', async () => {
    const h = await tradeHarness();
    h.appraise('rare-amulet-plain');
    h.appraise('rare-ring-plain'); // grade B: no query of its own
    h.trades[0].resolve(refusedReply(4));
    await flush();
    expect(h.page.cooldown.cooldownSecs).toBe(4);
    expect(h.page.cooldown.pendingQuery).toBeNull();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(h.trades).toHaveLength(1);
  });
});

describe('floors and rows', () => {
  it('switching the roll floor keeps unticked rows unticked and takes the new minimums', async () => {
    const h = await tradeHarness({ manual: true });
    h.appraise('rare-amulet-plain');
    const a = h.page.appraisal;
    const first = a.editableFilters[0];
    h.page.trade.setRowEnabled(0, false);
    h.page.trade.setRowMin(0, '1');
    expect(a.history[0].editableFilters[0]).toMatchObject({ enabled: false, minVal: 1 });
    h.page.trade.setRollFloorPct(90);
    expect(a.editableFilters[0].id).toBe(first.id);
    expect(a.editableFilters[0].enabled).toBe(false);
    expect(a.editableFilters[0].minVal).not.toBe(1);
    expect(a.editableFilters.slice(1).every((r) => r.enabled)).toBe(true);
    expect(a.history[0].editableFilters[0].enabled).toBe(false);
  });

  it('an emptied minimum field holds null in the row it belongs to, and in its entry', async () => {
    const h = await tradeHarness({ manual: true });
    h.appraise('rare-amulet-plain');
    const a = h.page.appraisal;
    const mins = a.editableFilters.map((r) => r.minVal);
    h.page.trade.setRowMin(1, '');
    expect(a.editableFilters.map((r) => r.minVal)).toEqual([mins[0], null, ...mins.slice(2)]);
    expect(a.history[0].editableFilters[1].minVal).toBeNull();
    h.page.trade.setRowMin(99, '3');
    expect(a.editableFilters.map((r) => r.minVal)).toEqual([mins[0], null, ...mins.slice(2)]);
  });

  it('a weapon takes its DPS floor at the new roll floor; an emptied field sends no floor', async () => {
    const h = await tradeHarness({ manual: true });
    h.appraise('rare-crossbow-thousands-plain');
    h.page.trade.setRollFloorPct(100);
    expect(h.page.trade.dpsFloor).toBe(1508);
    h.page.trade.setDpsFloor('');
    expect(h.page.trade.dpsFloor).toBeNull();
    expect(h.page.trade.rareQuery?.query.filters).not.toHaveProperty('equipment_filters');
    h.page.trade.setDpsFloorOn(false);
    for (let i = 0; i < h.page.appraisal.editableFilters.length; i++) h.page.trade.setRowEnabled(i, false);
    expect(h.page.trade.canQueryRare).toBe(false);
  });

  it('a fresh corrupted unique asks for corrupted ones; its reopened entry does not', async () => {
    const h = await tradeHarness();
    h.appraise('unique-helmet-advanced-corrupted');
    expect(h.page.trade.uniqueCorrupted).toBe('yes');
    expect(h.page.trade.currentUniqueQuery?.query.filters?.misc_filters).toEqual({ filters: { corrupted: { option: 'true' } } });
    h.appraise('rare-ring-plain');
    h.page.appraisal.openHistoryEntry(1);
    expect(h.page.trade.uniqueCorrupted).toBe('any');
    expect(h.page.trade.currentUniqueQuery?.query.filters?.misc_filters).toBeUndefined();
  });
});
