import { describe, expect, it } from 'vitest';
import { PSEUDO_TOTAL_ELE_RES_ID, addPseudoResistanceFilter, resistanceChips, sumResistances } from './resistances';
import { parseItemText } from './parser';
import { itemText } from './__fixtures__';
import type { ParsedItem, TradeStatFilter } from './types';

const rare = (lines: string[]) => parseItemText(['Item Class: Rings', 'Rarity: Rare', 'A', 'Ruby Ring', '--------', ...lines].join('\n')) as ParsedItem;

describe('resistance chips', () => {
  it('the example ring: the all-elemental line counts three times beside the cold implicit', () => {
    const chips = resistanceChips(sumResistances(parseItemText(itemText('rare-ring-advanced'))!));
    expect(chips).toEqual([
      { text: 'Total Ele Res: +66%', tone: 'blue' },
      { text: 'Chaos Res: +23%', tone: 'purple' },
      { text: 'Life: +96', tone: 'bad' },
    ]);
  });

  it.each<[string[], string[]]>([
    [
      ['-17% to Chaos Resistance', '+30 to Spirit', '30% increased Movement Speed'],
      ['Spirit: +30', 'Move Speed: +30%'],
    ],
    [['+5% to maximum Life', '10% increased Spirit', '+1% to Maximum Fire Resistance'], []],
    [['+12.5% to Fire Resistance', '+0.5% to Cold Resistance'], ['Total Ele Res: +13%']],
    [['+1,250 to maximum Life', '-12% to Chaos Resistance'], ['Life: +1250']],
    // resistances only: penetration, maximum resistance and others' resistances are not the item's
    [['Damage Penetrates 5% Lightning Resistance', '+2% to all Maximum Elemental Resistances', 'Minions have +20% to all Elemental Resistances'], []],
    [['Enemies in your Presence have -10% to Fire Resistance', '+30% to Fire Resistance'], ['Total Ele Res: +30%']],
    // a dual line adds to each element it names
    [['+17% to Fire and Chaos Resistances'], ['Total Ele Res: +17%', 'Chaos Res: +17%']],
    [['+12% to Fire and Cold Resistances', '+10% to Lightning Resistance'], ['Total Ele Res: +34%']],
    // the advanced copy's annotations
    [['+12(10-15)% to Fire and Cold Resistances — Unscalable Value', 'Minions have +100 to maximum Life'], ['Total Ele Res: +24%']],
  ])('%j → %j', (lines, texts) => {
    expect(resistanceChips(sumResistances(rare(lines))).map((c) => c.text)).toEqual(texts);
  });
});

describe('the pseudo filter over dual lines', () => {
  it('takes a dual line once per element in its minimum and unticks its row', () => {
    const item = rare(['+12% to Fire and Cold Resistances', '+30% to Lightning Resistance']);
    const sums = sumResistances(item);
    expect([sums.totalEleRes, sums.eleResLineCount]).toEqual([54, 2]);
    const row = (modLine: string): TradeStatFilter => ({ id: modLine, label: modLine, modLine, enabled: true, weight: 10, rollPct: null });
    const rows = addPseudoResistanceFilter([row('+12% to Fire and Cold Resistances'), row('+17% to Fire and Chaos Resistances')], sums);
    expect(rows.map((r) => [r.id, r.enabled, r.minVal])).toEqual([
      [PSEUDO_TOTAL_ELE_RES_ID, true, 43],
      ['+12% to Fire and Cold Resistances', false, undefined],
      // its chaos part is no elemental resistance: the row stays
      ['+17% to Fire and Chaos Resistances', true, undefined],
    ]);
  });
});
