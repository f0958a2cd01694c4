import { describe, expect, it } from 'vitest';
import { baseTradeLink, chanceTargetLine, findBaseAdvice } from './bases';
import { parseItemText } from './parser';
import { build, slot } from './__fixtures__/builds';
import type { BuildPreset, EconomyFeed } from '../documents';
import type { ParsedItem } from './types';

function base(rarity: 'Normal' | 'Magic' | 'Rare', baseName: string, ilvl: number | null, corrupted = false): ParsedItem {
  const lines = ['Item Class: Belts', `Rarity: ${rarity}`, ...(rarity === 'Normal' ? [] : ['Some Name']), baseName, '--------'];
  if (ilvl !== null) lines.push(`Item Level: ${ilvl}`);
  if (corrupted) lines.push('--------', 'Corrupted');
  const item = parseItemText(lines.join('\n'));
  if (!item) throw new Error('fixture does not parse');
  return item;
}

const economy = (price_ex: number, extra: Partial<EconomyFeed> = {}): EconomyFeed => ({
  meta: { divine_ex: 214 },
  chance_bases: [{ base: 'Heavy Belt', top_unique: 'Headhunter', price_ex, price_div: price_ex / 214 }],
  ...extra,
});
const user = (key: string, baseName: string, field: 'base' | 'secondary_base' = 'base'): BuildPreset => build(key, [slot('belt', [], { [field]: baseName })]);

describe('chance targets', () => {
  it.each<[number, string, number, string]>([
    [12000, 'S', 88, 'jackpot'],
    [10700, 'S', 88, 'jackpot'],
    [2000, 'A', 76, 'strong'],
    [1070, 'A', 76, 'strong'],
    [500, 'B', 62, 'mid'],
  ])('a target worth %d Ex grades %s %d', (price, letter, numeric, tone) => {
    const advice = findBaseAdvice(base('Normal', 'Heavy Belt', 70), economy(price), [])!;
    expect(advice.chanceTarget?.top_unique).toBe('Headhunter');
    expect(advice.headline).toBe('CHANCE ORB BASE → Headhunter');
    expect(advice.grade).toMatchObject({ letter, numeric, tone, headline: 'Chance Orb Base', estimate: '→ Headhunter' });
  });

  it('writes the guidance with the price and the reasons with divines and item level', () => {
    const advice = findBaseAdvice(base('Normal', '  heavy belt ', 84), economy(12000), [
      user('a/one', 'Heavy Belt'),
      user('a/two', 'Heavy Belt', 'secondary_base'),
    ])!;
    expect(advice.guidance).toBe(
      'Keep Normal white "Heavy Belt" bases — Chance Orbs can roll Headhunter (~56.1 Div (12,000 Ex)). Also an ilvl 84 crafting base for 2 builds.',
    );
    expect(advice.grade.reasons).toEqual(['Target 56 Div', 'ilvl 84', '2 Craft Builds']);
  });

  it('without an item level the reasons leave it out and no craft builds count', () => {
    const advice = findBaseAdvice(base('Normal', 'Heavy Belt', null), economy(500), [user('a/one', 'Heavy Belt')])!;
    expect(advice.grade.reasons).toEqual(['Target 2 Div']);
    expect(advice.craftBuilds).toEqual([]);
  });

  it('prices the panel line at 240 Ex per divine when the feed gives none', () => {
    const target = { base: 'Heavy Belt', top_unique: 'Headhunter', price_ex: 480, price_div: 2 };
    expect(chanceTargetLine(target, {})).toBe('Headhunter · ~2.0 Div (480 Ex)');
    expect(chanceTargetLine(target, economy(1))).toBe('Headhunter · ~2.2 Div (480 Ex)');
  });

  it('links normal bases of the type at the item level or above', () => {
    const link = baseTradeLink(base('Normal', 'Heavy Belt', 82), { meta: { league: '' } });
    const [path, q] = link.split('?q=');
    expect(path.endsWith('/trade2/search/poe2/Conquerors%20of%20Wraeclast')).toBe(true);
    expect(JSON.parse(decodeURIComponent(q))).toEqual({
      query: {
        status: { option: 'available' },
        type: 'Heavy Belt',
        filters: { type_filters: { filters: { rarity: { option: 'normal' } } }, misc_filters: { filters: { ilvl: { min: 82 } } } },
      },
      sort: { price: 'asc' },
    });
  });
});

describe('crafting bases', () => {
  const two = [user('a/one', 'Heavy Belt'), user('a/two', 'Heavy Belt')];
  it.each<[string, ParsedItem, BuildPreset[], string, number, string, string[]]>([
    ['magic, ilvl 82, two builds', base('Magic', 'Heavy Belt', 82), two, 'A', 74, 'Meta Craft Base', ['ilvl 82 Base', '2 Meta Builds']],
    ['magic, ilvl 81, two builds', base('Magic', 'Heavy Belt', 81), two, 'B', 58, 'Meta Craft Base', ['ilvl 81 Base', '2 Meta Builds']],
    ['magic, ilvl 82, one build', base('Magic', 'Heavy Belt', 82), two.slice(0, 1), 'B', 58, 'Keep to Craft', ['ilvl 82 Base', '1 Meta Build']],
    ['ilvl 80, one build', base('Normal', 'Heavy Belt', 80), two.slice(0, 1), 'B', 58, 'Keep to Craft', ['ilvl 80 Base', '1 Meta Build']],
    ['ilvl 81, no build', base('Normal', 'Heavy Belt', 81), [], 'B', 58, 'Keep to Craft', ['ilvl 81 Base', 'T1 Eligible']],
  ])('%s', (_name, item, builds, letter, numeric, estimate, reasons) => {
    const advice = findBaseAdvice(item, null, builds)!;
    expect(advice.chanceTarget).toBeNull();
    expect(advice.headline).toBe(`ILVL ${item.itemLevel} ENDGAME CRAFTING BASE`);
    expect(advice.grade).toMatchObject({ letter, numeric, estimate, reasons, headline: 'Endgame Craft Base' });
  });

  it('writes the guidance led by the first build, or the plain advice', () => {
    const many = Array.from({ length: 8 }, (_, i) => user(`a/b${i}`, 'Heavy Belt'));
    expect(findBaseAdvice(base('Magic', 'Heavy Belt', 84), null, many)!.guidance).toBe(
      'Top-tier ilvl 84 base used by 8 Patch 1.0 builds (led by B0) — eligible for T1 endgame affixes.',
    );
    expect(findBaseAdvice(base('Magic', 'Heavy Belt', 84), null, many.slice(0, 1))!.guidance).toContain('used by 1 Patch 1.0 build (led');
    expect(findBaseAdvice(base('Magic', 'Heavy Belt', 81), null, [])!.guidance).toBe(
      'High ilvl 81 base — eligible for T1 endgame crafting or Recombinator fodder.',
    );
  });

  it.each<[string, ParsedItem, EconomyFeed | null]>([
    ['a magic chance base at ilvl 79', base('Magic', 'Heavy Belt', 79), economy(12000)],
    ['ilvl 80 with no build and no target', base('Normal', 'Plate Belt', 80), economy(12000)],
    ['a corrupted normal chance base', base('Normal', 'Heavy Belt', 86, true), economy(12000)],
    ['a corrupted magic base at ilvl 86', base('Magic', 'Heavy Belt', 86, true), null],
    ['a rare', base('Rare', 'Heavy Belt', 86), economy(12000)],
    ['no item level, no target', base('Normal', 'Plate Belt', null), null],
  ])('no advice: %s', (_name, item, feed) => {
    expect(findBaseAdvice(item, feed, [user('a/one', 'Heavy Belt')])).toBeNull();
  });
});

describe('magic names', () => {
  const two = [user('a/one', 'Amethyst Ring'), user('a/two', 'Amethyst Ring', 'secondary_base')];
  const magic = (name: string) => {
    const item = parseItemText(`Item Class: Rings\nRarity: Magic\n${name}\n--------\nItem Level: 82`);
    if (!item) throw new Error('fixture does not parse');
    return item;
  };
  it.each<[string, number]>([
    ['Vigorous Amethyst Ring of the Lost', 2],
    ['Vigorous Amethyst Ring', 2],
    ['Amethyst Ring of the Lost', 2],
    ['Amethyst Ring', 2],
    ['Amethyst Ringlet', 0],
    ['Vigorous Amethyst Ring Band', 0],
  ])('%s is used by %d builds', (name, k) => {
    const advice = findBaseAdvice(magic(name), null, two)!;
    expect(advice.craftBuilds).toHaveLength(k);
    expect(advice.craftBase).toBe(k > 0 ? 'Amethyst Ring' : name);
  });

  it('a normal item must name the base exactly', () => {
    expect(findBaseAdvice(base('Normal', 'Heavy Belt of Lies', 82), null, [user('a/one', 'Heavy Belt')])!.craftBuilds).toEqual([]);
  });
});

describe('bad document entries', () => {
  it('skips unusable chance bases and slots and converts a missing divine price', () => {
    const feed = {
      meta: { divine_ex: 200 },
      chance_bases: [
        null,
        { base: 'Heavy Belt' },
        { base: 'Heavy Belt', top_unique: 'X', price_ex: '9' },
        { base: 'Heavy Belt', top_unique: 'Y', price_ex: -5 },
        { base: 'Heavy Belt', top_unique: 'Headhunter', price_ex: 1000 },
      ],
    } as unknown as EconomyFeed;
    const builds = [
      { ...user('a/one', 'Heavy Belt'), slots: [null, 7, { key: 'belt', slot: 'Belt', base: 42 }] },
      { ...user('a/two', 'x'), slots: 'belt' },
    ] as unknown as BuildPreset[];
    const advice = findBaseAdvice(base('Normal', 'Heavy Belt', 70), feed, builds)!;
    expect(advice.chanceTarget).toEqual({ base: 'Heavy Belt', top_unique: 'Headhunter', price_ex: 1000, price_div: 5 });
    expect(advice.grade.reasons[0]).toBe('Target 5 Div');
    expect(findBaseAdvice(base('Normal', 'Heavy Belt', 84), { chance_bases: 'x' } as never, builds)!.chanceTarget).toBeNull();
  });
});
