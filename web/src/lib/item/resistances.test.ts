import { describe, expect, it } from 'vitest';
import { resistanceChips, sumResistances } from './resistances';
import { parseItemText } from './parser';
import { itemText } from './__fixtures__';
import type { ParsedItem } from './types';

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
    [['-17% to Chaos Resistance', '+30 to Spirit', '30% increased Movement Speed'], ['Spirit: +30', 'Move Speed: +30%']],
    [['+5% to maximum Life', '10% increased Spirit', '+1% to Maximum Fire Resistance'], []],
    [['+12.5% to Fire Resistance', '+0.5% to Cold Resistance'], ['Total Ele Res: +13%']],
    [['+1,250 to maximum Life', '-12% to Chaos Resistance'], ['Life: +1250']],
  ])('%j → %j', (lines, texts) => {
    expect(resistanceChips(sumResistances(rare(lines))).map((c) => c.text)).toEqual(texts);
  });
});
