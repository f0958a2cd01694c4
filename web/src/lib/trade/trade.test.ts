import { describe, expect, it } from 'vitest';
import type { GradeLetter, ParsedItem, TradeStatFilter } from '../item/types';
import { parseItemText } from '../item/parser';
import { scoreBuildFit } from '../item/fit';
import { itemText } from '../item/__fixtures__';
import { build, slot } from '../item/__fixtures__/builds';
import { autoRunFlag, focusRunsQuery, nextAutoTradeMode, type AutoQueryInput } from './auto';
import { extendDeadline, MAX_COUNTDOWN_SECS, msUntilNextSecond, secondsLeft } from './countdown';
import { canQueryRare, dpsFloorFor, fieldNumber, keepTicks, queryDpsFloor } from './rows';
import { currentUniqueQuery, freshUniqueSettings, missingSlotAffixes, toggleCorrupted } from './unique';
import { failureRecord, isRefusedByRateLimit, listingChip, queryButtonLabel, readTradeResult, resultArea, type TradeResult } from './result';

const row = (id: string, enabled: boolean, minVal?: number | null): TradeStatFilter => ({
  id,
  label: id,
  modLine: id,
  ...(minVal !== undefined ? { minVal } : {}),
  enabled,
  weight: 10,
  affixBadge: null,
  rollPct: null,
});

const parse = (name: string): ParsedItem => {
  const item = parseItemText(itemText(name));
  if (!item) throw new Error(`${name} does not parse`);
  return item;
};

describe('automatic query on a new appraisal', () => {
  const two = [row('a', true), row('b', true)];
  const one = [row('a', true), row('b', false)];
  const base: AutoQueryInput = { mode: 'as-only', excluded: false, grade: 'A', weapon: false, rows: two };
  const cases: [string, Partial<AutoQueryInput>, boolean][] = [
    ['grade-A rare with two enabled rows', {}, true],
    ['grade S+ and S also run', { grade: 'S+' }, true],
    ['manual mode never runs', { mode: 'manual', grade: 'S' }, false],
    ['grade B does not run', { grade: 'B' }, false],
    ['a waystone, base-advice or priced item does not run', { excluded: true, grade: 'S' }, false],
    ['grade A with only one enabled row and no weapon stats', { rows: one }, false],
    ['grade-A weapon with no enabled row (its DPS floor carries it)', { weapon: true, rows: [] }, true],
  ];
  it.each(cases)('%s', (_, change, expected) => {
    expect(autoRunFlag({ ...base, ...change })).toBe(expected);
  });

  it('focusing a build queries only with the flag and weapon stats or an enabled row', () => {
    expect(focusRunsQuery(true, false, one)).toBe(true);
    expect(focusRunsQuery(true, false, [row('a', false)])).toBe(false);
    expect(focusRunsQuery(true, true, [])).toBe(true);
    expect(focusRunsQuery(false, true, two)).toBe(false);
  });

  it('toggles the mode, anything unknown back to "as-only"', () => {
    expect(nextAutoTradeMode('as-only')).toBe('manual');
    expect(nextAutoTradeMode('manual')).toBe('as-only');
    expect(nextAutoTradeMode('other')).toBe('as-only');
  });

  it('grade letters outside S+/S/A never run', () => {
    for (const g of ['B', 'C', 'D'] as GradeLetter[]) expect(autoRunFlag({ ...base, grade: g })).toBe(false);
  });
});

describe('countdown arithmetic', () => {
  // At 100 s on the clock, with `current` seconds left of a running countdown (0: none).
  it.each([
    [0, 10, 10],
    [4, 10, 10],
    [8, 2, 8],
    [0, 2.1, 3],
    [0, 0, 1],
    [0, Number.NaN, 1],
    [0, 1e12, MAX_COUNTDOWN_SECS],
  ])('%d s left, %d s asked: %d s', (current, asked, shown) => {
    const now = 100_000;
    const deadline = extendDeadline(current > 0 ? now + current * 1000 : null, now, asked);
    expect(secondsLeft(deadline, now)).toBe(shown);
  });

  it('a deadline that has passed is no countdown to keep', () => {
    expect(extendDeadline(5_000, 100_000, 3)).toBe(103_000);
  });

  it('shows whole seconds rounded up and wakes when they change, the last time at the deadline', () => {
    const deadline = 13_000;
    const seen: Array<[number, number]> = [];
    for (let now = 10_000; secondsLeft(deadline, now) > 0; now += msUntilNextSecond(deadline, now)) {
      seen.push([now, secondsLeft(deadline, now)]);
    }
    expect(seen).toEqual([
      [10_000, 3],
      [11_000, 2],
      [12_000, 1],
    ]);
    expect([secondsLeft(deadline, 10_400), msUntilNextSecond(deadline, 10_400)]).toEqual([3, 600]);
    expect([secondsLeft(deadline, 13_000), secondsLeft(deadline, 20_000), secondsLeft(null, 0)]).toEqual([0, 0, 0]);
  });
});

describe('rows and floors', () => {
  it('keeps the ticks of rows with the same id and takes the new minimums', () => {
    const old = [row('life', false, 50), row('fire', true, 20)];
    const fresh = [row('life', true, 60), row('fire', true, 25), row('cold', true, 30)];
    expect(keepTicks(fresh, old).map((r) => [r.id, r.enabled, r.minVal])).toEqual([
      ['life', false, 60],
      ['fire', true, 25],
      ['cold', true, 30],
    ]);
  });

  it('an emptied field holds null; a number is taken as it stands', () => {
    expect(fieldNumber('')).toBeNull();
    expect(fieldNumber('  ')).toBeNull();
    expect(fieldNumber('12.5')).toBe(12.5);
    expect(fieldNumber(7)).toBe(7);
    expect(fieldNumber('x')).toBeNull();
  });

  it('sets the DPS floor from the quality-20 DPS, multiplied before divided; off for other items', () => {
    const bow = parse('rare-bow-advanced');
    const q20 = bow.weaponStats!.q20TotalDps;
    expect(dpsFloorFor(bow, 80)).toEqual({ dpsFloorOn: true, dpsFloor: Math.max(1, Math.floor((q20 * 80) / 100)) });
    expect(dpsFloorFor(parse('rare-ring-advanced'), 80)).toEqual({ dpsFloorOn: false, dpsFloor: 0 });
  });

  it.each([
    ['weapon, floor on', true, { dpsFloorOn: true, dpsFloor: 150.7 }, 150],
    ['floor switched off', true, { dpsFloorOn: false, dpsFloor: 150 }, null],
    ['emptied field', true, { dpsFloorOn: true, dpsFloor: null }, null],
    ['not a weapon', false, { dpsFloorOn: true, dpsFloor: 150 }, null],
  ])('DPS floor of the query: %s', (_, weapon, floor, expected) => {
    expect(queryDpsFloor(weapon, floor)).toBe(expected);
  });

  it('a weapon with the floor off and no enabled row cannot query', () => {
    expect(canQueryRare([row('a', false)], true, { dpsFloorOn: false, dpsFloor: 200 })).toBe(false);
    expect(canQueryRare([row('a', false)], true, { dpsFloorOn: true, dpsFloor: 200 })).toBe(true);
    expect(canQueryRare([row('a', true)], false, { dpsFloorOn: false, dpsFloor: 0 })).toBe(true);
  });
});

describe('unique query and missing affixes', () => {
  const belt = parse('unique-belt-headhunter');

  it('takes the settings of a fresh appraisal from the item', () => {
    expect(freshUniqueSettings(parse('unique-body-corrupted')).uniqueCorrupted).toBe('yes');
    expect(freshUniqueSettings(belt)).toEqual({ uniqueCorrupted: 'any', uniqueSocketsOn: false });
    expect(toggleCorrupted('any', 'no')).toBe('no');
    expect(toggleCorrupted('no', 'no')).toBe('any');
    expect(toggleCorrupted('no', 'yes')).toBe('yes');
  });

  it('asks for the item’s sockets only while the socket filter is on', () => {
    const rows = [row('explicit.life', true, 50)];
    const on = currentUniqueQuery(
      { name: 'Headhunter', base: 'Heavy Belt' },
      { ...belt, socketCount: 2 },
      { uniqueCorrupted: 'no', uniqueSocketsOn: true },
      rows,
    );
    expect(on.query.filters).toEqual({
      misc_filters: { filters: { corrupted: { option: 'false' } } },
      equipment_filters: { filters: { rune_sockets: { min: 2 } } },
    });
    expect(on.query.stats).toEqual([{ type: 'and', filters: [{ id: 'explicit.life', value: { min: 50 } }] }]);
    const off = currentUniqueQuery({ name: 'Headhunter', base: 'Heavy Belt' }, belt, { uniqueCorrupted: 'any', uniqueSocketsOn: false }, []);
    expect(off).toEqual({ query: { status: { option: 'available' }, name: 'Headhunter', type: 'Heavy Belt' }, sort: { price: 'asc' } });
  });

  it('lists the slot affixes the item lacks, heaviest first, equal weights in slot order', () => {
    const ring = parse('rare-ring-plain');
    const ringSlot = slot('ring', [
      ['+# to maximum Life', 50],
      ['+#% to Chaos Resistance', 30],
      ['#% increased Attack Speed', 40],
      ['+# to Strength', 30],
      ['#% increased Cast Speed', 30],
    ]);
    const fit = scoreBuildFit(build('a/b', [ringSlot]), ring);
    expect(fit).not.toBeNull();
    const have = new Set(fit!.matched.map((m) => m.affix.label));
    const missing = missingSlotAffixes(fit, 3);
    expect(missing.length).toBeLessThanOrEqual(3);
    expect(missing.every((a) => !have.has(a.label))).toBe(true);
    const weights = missing.map((a) => a.weight);
    expect([...weights].sort((a, b) => b - a)).toEqual(weights);
    expect(missingSlotAffixes(null)).toEqual([]);
    expect(missingSlotAffixes({ ...fit!, slot: { ...ringSlot, affixes: [] } })).toEqual([]);
  });
});

describe('replies and the result area', () => {
  const ok: TradeResult = readTradeResult({
    total_matches: 57,
    query_id: 'abc',
    trade_url: 'https://t/abc',
    min_ex: 12,
    median_ex: 30,
    max_ex: 90,
    listings: [1, 2, 3, 4, 5, 6, 7].map((n) => ({ amount: n, currency: n % 2 ? 'exalted' : 'divine', price_ex: n })),
    rate_limited_secs: null,
    error: null,
  });

  it('reads a reply with missing members as empty ones', () => {
    const r = readTradeResult({ listings: [{ amount: 3 }, 'junk', null], error: 5 });
    expect(r.listings).toHaveLength(1);
    expect(r.listings[0]).toMatchObject({ amount: 3, currency: 'exalted', explicit_mods: [], whisper: '', dps: null });
    expect(r.error).toBeNull();
    expect(readTradeResult(null)).toMatchObject({ total_matches: 0, listings: [], trade_url: '' });
  });

  it('treats an error without listings and with a rate limit as a refusal', () => {
    const refused = readTradeResult({ error: 'Cooling down 7s to respect GGG Trade2 rate limits.', rate_limited_secs: 7 });
    expect(isRefusedByRateLimit(refused)).toBe(true);
    expect(isRefusedByRateLimit({ ...ok, rate_limited_secs: 5 })).toBe(false);
    expect(isRefusedByRateLimit({ ...refused, rate_limited_secs: null })).toBe(false);
  });

  it('makes the failure record of a rejected call with the query’s browser link', () => {
    const query = { query: { status: { option: 'available' as const } }, sort: { price: 'asc' as const } };
    const r = failureRecord('Conquerors of Wraeclast', query, 'bridge gone');
    expect(r).toMatchObject({ total_matches: 0, query_id: '', listings: [], rate_limited_secs: null, error: 'bridge gone' });
    expect(r.trade_url).toContain('/trade2/search/poe2/Conquerors%20of%20Wraeclast?q=%7B%22query%22');
  });

  it.each<[number | null, string, number | null, string]>([
    [3, 'exalted', 3, '3 Ex'],
    [2, 'divine', 450, '2 Div'],
    [4, 'chaos', 33.2, '~33 Ex'],
    [4, 'chaos', 0.6, '~0.6 Ex'],
    [4, 'chaos', null, '4 chaos'],
  ])('a listing of %j %s reads in the card’s currency words', (amount, currency, price_ex, text) => {
    expect(listingChip({ amount, currency, price_ex })).toBe(text);
  });

  it('shows the first case that applies', () => {
    expect(resultArea(ok, true, 'rare')).toEqual({ kind: 'searching' });
    expect(resultArea(null, false, 'rare')).toEqual({ kind: 'none' });
    expect(resultArea({ ...ok, error: 'boom' }, false, 'rare')).toEqual({ kind: 'error', text: 'boom' });
    expect(resultArea({ ...ok, listings: [] }, false, 'unique')).toMatchObject({ kind: 'empty' });
    const shown = resultArea(ok, false, 'rare');
    expect(shown).toEqual({
      kind: 'listings',
      lowestEx: 12,
      medianEx: 30,
      total: 57,
      chips: ['1 Ex', '2 Div', '3 Ex', '4 Div', '5 Ex', '6 Div'],
    });
    expect(resultArea({ ...ok, median_ex: 12 }, false, 'rare')).toMatchObject({ medianEx: null });
    expect(resultArea({ ...ok, min_ex: null }, false, 'rare')).toMatchObject({ lowestEx: 0 });
  });

  it('a comparison waiting for the cooldown says when it runs, in place of an older result', () => {
    const queued = { kind: 'queued', text: 'Queued · runs in 8 s' };
    expect(resultArea(null, false, 'rare', 8)).toEqual(queued);
    expect(resultArea(ok, false, 'unique', 8)).toEqual(queued);
    expect(resultArea(ok, true, 'rare', 8)).toEqual({ kind: 'searching' });
    expect(queryButtonLabel(false, 8)).toBe('Queued · 8 s');
    expect(queryButtonLabel(true, 8)).toBe('Searching...');
    expect(queryButtonLabel(false, 0)).toBe('Query Trade2 Here');
  });
});
