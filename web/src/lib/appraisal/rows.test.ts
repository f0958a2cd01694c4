import { describe, expect, it } from 'vitest';
import { build, slot } from '../item/__fixtures__/builds';
import { appraiseItem } from '../item/appraise';
import { parseItemText } from '../item/parser';
import { buildUniqueStatFilters, rareStatFiltersFor } from '../item/query';
import type { Appraisal, TradeStatFilter } from '../item/types';
import { exampleText } from './examples';
import { cardCase, type CardCase } from './panels';
import { rowsFor, type RowsInput } from './rows';

const ring = parseItemText(exampleText('ring'))!;
const builds = [
  build('witch/a', [
    slot(
      'ring',
      [
        ['+# to maximum Life', 100],
        ['+#% to Chaos Resistance', 80],
      ],
      {
        trade_stats: [
          { id: 'explicit.stat_life', label: '+# to maximum Life', weight: 100 },
          { id: 'explicit.stat_chaos', label: '+#% to Chaos Resistance', weight: 80 },
        ],
      },
    ),
  ]),
];
const rare = appraiseItem(ring, builds, null);
const fit = rare.best!;
const grade = rare.grade;

describe('the card case', () => {
  const economy = { kind: 'Unique', name: 'X', base: 'Y' } as unknown as NonNullable<Appraisal['economy']>;
  const unjudged = { uniqueName: '', type: 'Y' } as unknown as NonNullable<Appraisal['unjudged']>;
  it.each<[string, Partial<Parameters<typeof cardCase>[0]>, CardCase]>([
    [
      'a waystone check, before everything',
      { waystone: { grade, verdict: 'RUN' }, baseAdvice: { grade, headline: 'H' }, appraisal: { ...rare, economy } },
      'waystone',
    ],
    ['base advice, before a price', { baseAdvice: { grade, headline: 'H' }, appraisal: { ...rare, economy } }, 'base-advice'],
    ['an economy match', { appraisal: { ...rare, economy } }, 'price'],
    ['an item the card cannot judge', { appraisal: { ...rare, unjudged } }, 'no-price'],
    ['any other item', {}, 'rare'],
  ])('%s', (_what, over, expected) => {
    expect(cardCase({ appraisal: rare, waystone: null, baseAdvice: null, ...over })).toBe(expected);
  });
});

describe('the rows an appraisal gets', () => {
  const input = (over: Partial<RowsInput>): RowsInput => ({ cardCase: 'rare', item: ring, uniqueSearch: false, fit, builds, rollFloorPct: 80, ...over });
  const kept: TradeStatFilter[] = [{ ...rareStatFiltersFor(fit, ring, 80)[0], minVal: 1, enabled: false }];

  it('the fixture has rows', () => expect(rowsFor(input({})).length).toBeGreaterThan(0));

  it('a rare gets its fit rows at the roll floor, and keeps the rows a reopened entry kept', () => {
    expect(rowsFor(input({}))).toEqual(rareStatFiltersFor(fit, ring, 80));
    expect(rowsFor(input({ rollFloorPct: 50 }))).toEqual(rareStatFiltersFor(fit, ring, 50));
    expect(rowsFor(input({ rollFloorPct: 50 }))).not.toEqual(rowsFor(input({})));
    const reopened = rowsFor(input({ kept }));
    expect(reopened).toEqual(kept);
    expect(reopened[0]).not.toBe(kept[0]);
    expect(rowsFor(input({ kept: [] }))).toEqual(rareStatFiltersFor(fit, ring, 80));
  });

  it("a weapon's rows are built again, kept or not", () => {
    const weapon = { ...ring, weaponStats: { pdps: 1, edps: 1, totalDps: 2, q20TotalDps: 2 } };
    expect(rowsFor(input({ item: weapon, kept }))).toEqual(rareStatFiltersFor(fit, weapon, 80));
  });

  it.each<[string, Partial<RowsInput>]>([
    ['a waystone', { cardCase: 'waystone', kept }],
    ['base advice', { cardCase: 'base-advice', uniqueSearch: true }],
    ['a priced item that is no unique', { cardCase: 'price', kept }],
    ['an unjudged item that is no unique', { cardCase: 'no-price' }],
    ['a rare without a fit', { fit: null, kept }],
  ])('%s gets none', (_what, over) => {
    expect(rowsFor(input(over))).toEqual([]);
  });

  it('the unique fixture has rows', () => expect(buildUniqueStatFilters(ring, builds).length).toBeGreaterThan(0));

  it('a unique compared by name keeps its kept rows, else gets its own', () => {
    for (const c of ['price', 'no-price'] as const) {
      expect(rowsFor(input({ cardCase: c, uniqueSearch: true, kept }))).toEqual(kept);
      expect(rowsFor(input({ cardCase: c, uniqueSearch: true, fit: null }))).toEqual(buildUniqueStatFilters(ring, builds));
    }
  });
});
