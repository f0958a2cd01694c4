import { describe, expect, it } from 'vitest';
import { exAmount, formatEstimate, formatPrice } from './format';
import { lookupEconomy } from './economy';
import { gradeItem } from './grade';
import { appraiseItem, verdictFor } from './appraise';
import { fitBuilds } from './fit';
import { parseItemText } from './parser';
import { itemText } from './__fixtures__';
import { build, slot } from './__fixtures__/builds';
import type { EconomyFeed } from '../documents';
import type { BuildFit, EconomyMatch, ParsedItem } from './types';

const parse = (text: string) => parseItemText(text) as ParsedItem;

describe('price texts', () => {
  it.each<[number, number, string, string]>([
    [1100, 214, '~5.1 Div', '~5.1 Div (1,100 Ex)'],
    [300, 214, '~1.4 Div', '~1.4 Div (300 Ex)'],
    [1284, 214, '~6.0 Div', '~6.0 Div (1,284 Ex)'],
    [214, 214, '~1.0 Div', '~1.0 Div (214 Ex)'],
    [45, 214, '~45 Ex', '~45 Ex'],
    [10.5, 214, '~11 Ex', '~11 Ex'],
    [9.5, 214, '~9.5 Ex', '~9.5 Ex'],
    [3, 214, '~3.0 Ex', '~3.0 Ex'],
    [0.25, 214, '~0.3 Ex', '~0.3 Ex'],
    // A divine value that is not positive converts nothing (no "~Infinity Div", no "~NaN Div").
    [1284, 0, '~1284 Ex', '~1284 Ex'],
    [0, 0, '~0.0 Ex', '~0.0 Ex'],
    [45, -5, '~45 Ex', '~45 Ex'],
  ])('%d ex at %d', (p, d, estimate, price) => {
    expect(formatEstimate(p, d)).toBe(estimate);
    expect(formatPrice(p, d, 'en-US')).toBe(price);
  });

  it.each<[number, string]>([
    [0.4, '0.4'],
    [0.04, '0.0'],
    [1, '1'],
    [12.5, '13'],
  ])('a short exalted amount of %d reads %s', (p, text) => {
    expect(exAmount(p)).toBe(text);
  });

  it('uses 214 exalted per divine when none is given', () => {
    expect(formatEstimate(428)).toBe('~2.0 Div');
    expect(formatPrice(213.9, undefined, 'en-US')).toBe('~214 Ex');
  });
});

const economy: EconomyFeed = {
  meta: { divine_ex: 214, league: 'Dawn of the Hunt' },
  uniques_by_name: {
    headhunter: { name: 'Headhunter', base: 'Heavy Belt', icon: 'hh.webp', price_ex: 1100 },
  },
  currencies_by_name: {
    'exalted orb': { name: 'Exalted Orb', cat: 'Currency', icon: 'ex.webp', price_ex: 1 },
    astramentis: { name: 'Astramentis', cat: 'Oddity', icon: 'a.webp', price_ex: 40 },
    'stout ruby ring of the penguin': { name: 'Penguin', cat: 'Rings', icon: 'p.webp', price_ex: 2 },
  },
};

describe('lookupEconomy', () => {
  it('prices a unique by name, with its query', () => {
    const match = lookupEconomy(parse(itemText('unique-belt-headhunter')), economy)!;
    expect(match).toMatchObject({ kind: 'Unique', name: 'Headhunter', base: 'Heavy Belt', price_ex: 1100, divEx: 214, league: 'Dawn of the Hunt' });
    expect(match.tradeQueryPayload).toEqual({
      query: { status: { option: 'available' }, name: 'Headhunter', type: 'Heavy Belt' },
      sort: { price: 'asc' },
    });
  });

  it('prices a currency by name whatever the rarity, and a unique missing from the uniques as currency', () => {
    const ex = lookupEconomy(parse(itemText('currency-exalted')), economy)!;
    expect(ex).toMatchObject({ kind: 'Currency / Stackable', base: 'Currency', price_ex: 1 });
    expect(JSON.stringify(ex.tradeQueryPayload)).toBe('{"query":{"status":{"option":"available"},"type":"Exalted Orb"},"sort":{"price":"asc"}}');
    expect(lookupEconomy(parse(itemText('unique-amulet-advanced')), economy)).toMatchObject({ kind: 'Currency / Stackable', name: 'Astramentis' });
    expect(lookupEconomy(parse(itemText('magic-ring')), economy)).toMatchObject({ name: 'Penguin' });
  });

  it('finds nothing without a document, for unknown names, or for names of object members', () => {
    expect(lookupEconomy(parse(itemText('unique-belt-headhunter')), null)).toBeNull();
    expect(lookupEconomy(parse(itemText('rare-ring-plain')), economy)).toBeNull();
    expect(lookupEconomy(parse('Rarity: Unique\nconstructor\n__proto__'), economy)).toBeNull();
    expect(lookupEconomy(parse('Rarity: Unique\ntoString'), {})).toBeNull();
  });

  it.each<[EconomyFeed['meta'], number, string]>([
    [undefined, 214, 'Conquerors of Wraeclast'],
    [{ divine_ex: null, league: null }, 214, 'Conquerors of Wraeclast'],
    [{ divine_ex: 0, league: '' }, 0, ''],
    [{ divine_ex: 230.5, league: 'Standard' }, 230.5, 'Standard'],
  ])('meta %j: divEx %d in league %j', (meta, divEx, league) => {
    expect(lookupEconomy(parse(itemText('currency-exalted')), { ...economy, meta })).toMatchObject({ divEx, league });
  });
});

describe('grade of a priced item', () => {
  const match = (price_ex: number): EconomyMatch => ({
    kind: 'Unique',
    name: 'X',
    base: 'Y',
    icon: '',
    price_ex,
    divEx: 214,
    league: 'L',
    tradeQueryPayload: { query: { status: { option: 'available' } }, sort: { price: 'asc' } },
  });
  const withRolls = (pct: number | null, extra: Partial<ParsedItem> = {}) => ({ ...parse(itemText('unique-belt-headhunter')), rollQualityPct: pct, ...extra });

  it.each<[number, number | null, string, number, string, string, string[], string]>([
    [1100, null, 'S+', 99, 'Chase Jackpot', '~5.1 Div', ['T0 Chase'], 'jackpot'],
    [300, null, 'S', 92, 'Divine Tier', '~1.4 Div', ['1+ Div Market'], 'jackpot'],
    [45, null, 'A', 80, 'Strong Trade', '~45 Ex', ['High Demand'], 'strong'],
    [9.5, null, 'B', 64, 'Solid Sell', '~9.5 Ex', ['Mid-Value'], 'mid'],
    [3, null, 'C', 46, 'Low Value', '~3.0 Ex', ['Low Floor'], 'low'],
    [2, 85, 'C', 46, 'Check High Roll', '~2.0 Ex', ['Roll 85%'], 'low'],
    [2, null, 'D', 22, 'Chance Shard / Vaal', '~2.0 Ex', ['Floor Unique'], 'trash'],
  ])('%d ex, roll %s: %s', (p, roll, letter, numeric, headline, estimate, reasons, tone) => {
    expect(gradeItem(withRolls(roll), match(p), null, 0)).toEqual({ letter, numeric, headline, estimate, reasons, tone });
  });

  // Each band from its lower edge; just below it, the next band down.
  it.each<[number, number | null, string]>([
    [1070, null, 'S+'],
    [1069.9, null, 'S'],
    [214, null, 'S'],
    [213.9, null, 'A'],
    [30, null, 'A'],
    [29.9, null, 'B'],
    [8, null, 'B'],
    [7.9, null, 'C'],
    [3, null, 'C'],
    [2.9, null, 'D'],
    [2.9, 82, 'C'],
    [2.9, 81, 'D'],
  ])('band edge: %d ex, roll %s: %s', (p, roll, letter) => {
    expect(gradeItem(withRolls(roll), match(p), null, 0).letter).toBe(letter);
  });

  it('adds roll, corruption and sockets to the reasons, three at most', () => {
    const item = withRolls(71, { corrupted: true, socketCount: 3 });
    expect(gradeItem(item, match(300), null, 0).reasons).toEqual(['1+ Div Market', 'Roll 71%', 'Corrupted']);
    expect(gradeItem(item, match(1), null, 0).reasons).toEqual(['Roll 71%', 'Corrupted', '3 Sockets']);
  });

  it('writes the divine price in full from A down', () => {
    expect(gradeItem(withRolls(null), { ...match(45), divEx: 40 }, null, 0)).toMatchObject({ letter: 'S', estimate: '~1.1 Div' });
  });

  it.each<[number, string, string, string]>([
    [1284, 'A', '~1284 Ex', 'VALUABLE — KEEP / SELL'],
    [5, 'C', '~5.0 Ex', 'MID-VALUE — STASH / SELL'],
  ])('with divine_ex 0 grades %d ex by its exalted price alone', (p, letter, estimate, actionLabel) => {
    const item = withRolls(null);
    const m = { ...match(p), divEx: 0 };
    const grade = gradeItem(item, m, null, 0);
    expect(grade).toMatchObject({ letter, estimate });
    expect(verdictFor(item, m, grade, null, 0, 0, 'poe.ninja')).toEqual({
      actionLabel,
      guidance: letter === 'A' ? `Live poe.ninja floor: ${estimate} in L.` : `Live poe.ninja floor: ${estimate}.`,
    });
  });
});

describe('grade of an unpriced item', () => {
  const fitOf = (item: ParsedItem, score: number, matchedLines: string[] = []): BuildFit => ({
    preset: build('witch/test-build', []),
    slot: slot('ring', []),
    score,
    matched: matchedLines.map((line) => ({
      affix: { label: line, weight: 1, affix: 'prefix' },
      matchedLine: line,
      rollValue: 0,
      affixBadge: null,
      rollPct: null,
    })),
    tradeCategory: null,
  });
  const amulet = (lines: string[], itemLevel = 62) =>
    parse(['Item Class: Amulets', 'Rarity: Rare', 'A', 'Lapis Amulet', '--------', `Item Level: ${itemLevel}`, '--------', ...lines].join('\n'));

  it('grades without a fit as vendor trash', () => {
    expect(gradeItem(amulet([]), null, null, 0)).toEqual({
      letter: 'D',
      numeric: 15,
      headline: 'Vendor / Salvage',
      estimate: 'Vendor / Shards',
      reasons: ['No Meta Fit'],
      tone: 'trash',
    });
  });

  it('lifts the item-level cap for +3 skill levels', () => {
    const item = amulet([
      '+3 to Level of all Spell Skills',
      '+20 to Strength',
      '+20 to Dexterity',
      '+20 to Intelligence',
      '+20 to Armour',
      '+20 to Evasion Rating',
    ]);
    expect(gradeItem(item, null, fitOf(item, 60), 0)).toMatchObject({ letter: 'A', numeric: 70, reasons: ['+3 Skills'] });
    const without = amulet(['+20 to Strength', '+20 to Dexterity', '+20 to Intelligence', '+20 to Armour', '+20 to Evasion Rating', '+20 to Accuracy Rating']);
    expect(gradeItem(without, null, fitOf(without, 60), 0)).toMatchObject({
      letter: 'B',
      numeric: 60,
      headline: 'Early Maps',
      estimate: 'Early Maps',
      reasons: ['ilvl 62 Early Maps'],
    });
  });

  it.each<[string, string[], number, string[]]>([
    ['+2 skill levels: +6, no exemption', ['+2 to Level of all Minion Skills'], 56, ['+2 Skills', 'ilvl 62 Early Maps']],
    ['movement speed 30: +9 and exemption', ['30% increased Movement Speed'], 59, ['30% MS']],
    ['movement speed 25: +5', ['25% increased Movement Speed'], 55, ['25% MS', 'ilvl 62 Early Maps']],
    ['spirit 40 on an amulet: exemption', ['+40 to Spirit'], 59, ['+40 Spirit']],
    [
      'resistances, rarity and a charm slot add up to 14 at most',
      ['+12% to all Elemental Resistances', '+19% to Chaos Resistance', '22% increased Rarity of Items found', '+1 Charm Slot'],
      64,
      ['ilvl 62 Early Maps'],
    ],
    ['the same reason once', ['+2 to Level of all Minion Skills', '+2 to Level of all Spell Skills'], 62, ['+2 Skills', 'ilvl 62 Early Maps']],
  ])('%s', (_name, lines, numeric, reasons) => {
    const item = amulet(lines);
    expect(gradeItem(item, null, fitOf(item, 50), 0)).toMatchObject({ numeric, reasons });
  });

  it('keeps the exemption away from spirit on armour pieces', () => {
    const item = parse('Item Class: Helmets\nRarity: Rare\nA\nB\n--------\nItem Level: 50\n--------\n+45 to Spirit');
    expect(gradeItem(item, null, fitOf(item, 50), 0)).toMatchObject({ numeric: 48, reasons: ['+45 Spirit', 'ilvl 50 Campaign'] });
  });

  it.each<[string, number[], number, string | null]>([
    ['T1–T2 rolls', [1, 2, 3], 60, 'T1–T2 Rolls'],
    ['mid-high tiers', [3, 4], 52, 'Mid-High Tiers'],
    ['nothing in between', [4, 5], 50, null],
    ['low tiers', [5, 5], 36, 'Low Mod Tiers'],
    ['very low tiers', [7, 6], 28, 'Low Mod Tiers'],
  ])('%s', (_name, tiers, numeric, reason) => {
    const lines = tiers.flatMap((t, i) => [`{ Prefix Modifier "M" (Tier: ${t}) }`, `+${i + 10} to Strength`]);
    const item = parse(['Item Class: Rings', 'Rarity: Rare', 'A', 'Ruby Ring', '--------', 'Item Level: 75', '--------', ...lines].join('\n'));
    const grade = gradeItem(item, null, fitOf(item, 50, item.modLines), 0);
    expect(grade.numeric).toBe(numeric);
    expect(grade.reasons[0]).toBe(reason ?? `${tiers.length} Meta Mods`);
  });

  it.each<[number, number, string[]]>([
    [5, 58, ['5 Builds Want']],
    [4, 54, ['0 Meta Mods']],
    [2, 54, ['0 Meta Mods']],
    [1, 50, ['0 Meta Mods']],
  ])('strong count %i', (strong, numeric, reasons) => {
    const item = amulet([], 75);
    expect(gradeItem(item, null, fitOf(item, 50), strong)).toMatchObject({ numeric, reasons });
  });

  it('rewards an open rare of a high item level as exalt-craftable', () => {
    const item = parse(itemText('rare-helmet-plain')); // 2 open affixes, item level 74
    expect(gradeItem({ ...item, itemLevel: 75 }, null, fitOf(item, 55), 0)).toMatchObject({ numeric: 60, reasons: ['Exalt Craftable'] });
    expect(gradeItem(item, null, fitOf(item, 55), 0)).toMatchObject({ numeric: 55, reasons: ['0 Meta Mods'] });
    expect(gradeItem({ ...item, itemLevel: 75 }, null, fitOf(item, 54), 0).reasons).not.toContain('Exalt Craftable');
    expect(gradeItem({ ...item, itemLevel: null }, null, fitOf(item, 55), 0).reasons).toContain('Exalt Craftable');
    expect(gradeItem({ ...item, corrupted: true, itemLevel: 75 }, null, fitOf(item, 55), 0).reasons).not.toContain('Exalt Craftable');
  });

  it.each<[number, number, number, string]>([
    [700, 95, 99, '700 DPS Endgame'],
    [500, 95, 80, '500 DPS Maps'],
    [400, 95, 62, '400 DPS Mid'],
    [250, 95, 48, '250 DPS Leveling'],
    [100.4, 95, 34, '100 DPS Low'],
    [500, 40, 40, '500 DPS Maps'],
    [620, 80, 93, '620 DPS Endgame'],
    [619.9, 80, 80, '620 DPS Maps'],
    [480, 95, 80, '480 DPS Maps'],
    [479.9, 95, 62, '480 DPS Mid'],
    [340, 95, 62, '340 DPS Mid'],
    [339.9, 95, 48, '340 DPS Leveling'],
    [220, 95, 48, '220 DPS Leveling'],
    [219.9, 95, 34, '220 DPS Low'],
  ])('weapon at %d q20 DPS with fit %d: %d', (q20, score, numeric, reason) => {
    const bow = parse(itemText('rare-bow-advanced'));
    const item: ParsedItem = { ...bow, itemLevel: 75, modLines: [], weaponStats: { pdps: 1, edps: 1, totalDps: 2, q20TotalDps: q20 } };
    const grade = gradeItem(item, null, fitOf(item, score), 0);
    expect(grade.numeric).toBe(numeric);
    expect(grade.reasons[0]).toBe(reason);
  });

  it.each<[number | null, number, number, string]>([
    [50, 80, 48, 'ilvl 50 Campaign'],
    [69, 80, 64, 'ilvl 69 Early Maps'],
    [81, 80, 84, 'ilvl 81 Base'],
    [75, 80, 80, '1 Meta Mod'],
    [null, 80, 80, '1 Meta Mod'],
  ])('item level %s', (il, score, numeric, reason) => {
    const item: ParsedItem = { ...amulet([]), itemLevel: il };
    const grade = gradeItem(item, null, fitOf(item, score, ['+1 to Strength']), 0);
    expect([grade.numeric, grade.reasons[0]]).toEqual([numeric, reason]);
  });

  it('never gives an item-level cap to a jewel', () => {
    const jewel: ParsedItem = { ...parse(itemText('jewel-rare-advanced')), itemLevel: 40 };
    expect(gradeItem(jewel, null, fitOf(jewel, 80), 0).numeric).toBe(80);
  });

  it.each<[number, string, string, string, string, number | null]>([
    [95, 'S+', 'Endgame Jackpot', 'Endgame BiS', 'jackpot', 75],
    [85, 'S', 'High-End Meta', 'High-End Meta', 'jackpot', 75],
    [70, 'A', 'Strong Trade', 'Strong Trade', 'strong', 75],
    [55, 'B', 'Mid Dump Tab', 'Mid Dump', 'mid', 75],
    [40, 'C', 'Low-Tier / Budget', 'Budget / Dump', 'low', 75],
    [40, 'C', 'Leveling Gear', 'Leveling Gear', 'low', 30],
    [90, 'S+', 'Endgame Jackpot', 'Endgame BiS', 'jackpot', 75],
    [89, 'S', 'High-End Meta', 'High-End Meta', 'jackpot', 75],
    [80, 'S', 'High-End Meta', 'High-End Meta', 'jackpot', 75],
    [79, 'A', 'Strong Trade', 'Strong Trade', 'strong', 75],
    [68, 'A', 'Strong Trade', 'Strong Trade', 'strong', 75],
    [67, 'B', 'Mid Dump Tab', 'Mid Dump', 'mid', 75],
    [52, 'B', 'Mid Dump Tab', 'Mid Dump', 'mid', 70],
    [52, 'B', 'Early Maps', 'Early Maps', 'mid', 69],
    [51, 'C', 'Low-Tier / Budget', 'Budget / Dump', 'low', 65],
    [36, 'C', 'Leveling Gear', 'Leveling Gear', 'low', 64],
    [35, 'D', 'Vendor / Salvage', 'Vendor / Salvage', 'trash', 75],
    [20, 'D', 'Vendor / Salvage', 'Vendor / Salvage', 'trash', 75],
    [0, 'D', 'Vendor / Salvage', 'Vendor / Salvage', 'trash', null],
  ])('points %d: %s', (score, letter, headline, estimate, tone, il) => {
    const jewel: ParsedItem = { ...parse(itemText('jewel-rare-advanced')), modLines: [], openAffixes: 0, itemLevel: il };
    expect(gradeItem(jewel, null, fitOf(jewel, score), 0)).toMatchObject({ letter, headline, estimate, tone });
  });

  it('clamps to 5 and names the meta mods when no reason came up', () => {
    const item = amulet([], 75);
    expect(gradeItem(item, null, fitOf(item, 0), 0)).toMatchObject({ letter: 'D', numeric: 5, reasons: ['0 Meta Mods'] });
  });
});

describe('verdict', () => {
  const headhunter = parse(itemText('unique-belt-headhunter'));
  const priced = (price_ex: number): EconomyMatch => ({
    kind: 'Unique',
    name: 'Headhunter',
    base: 'Heavy Belt',
    icon: '',
    price_ex,
    divEx: 214,
    league: 'Dawn',
    tradeQueryPayload: { query: { status: { option: 'available' } }, sort: { price: 'asc' } },
  });
  const verdict = (item: ParsedItem, match: EconomyMatch | null, best: BuildFit | null = null, strong = 0, usable = 0) =>
    verdictFor(item, match, gradeItem(item, match, best, strong), best, strong, usable, 'poe.ninja');

  it.each<[number, number | null, string, string]>([
    [1100, null, 'JACKPOT — KEEP / SELL', 'Live poe.ninja floor: ~5.1 Div (1,100 Ex) in Dawn.'],
    [45, null, 'VALUABLE — KEEP / SELL', 'Live poe.ninja floor: ~45 Ex in Dawn.'],
    [9, null, 'MID-VALUE — STASH / SELL', 'Live poe.ninja floor: ~9.0 Ex.'],
    [2, 85, 'HIGH ROLL — CHECK TRADE2', 'Live poe.ninja floor: ~2.0 Ex.'],
    [1, null, 'LOW VALUE (<= 3 EX)', 'Live poe.ninja floor: ~1.0 Ex — Chance Shard or Vaal gamble.'],
  ])('a priced item at %d ex', (p, roll, actionLabel, guidance) => {
    const item = { ...headhunter, rollQualityPct: roll };
    const v = verdict(item, priced(p));
    expect(v.actionLabel).toBe(actionLabel);
    // The exalted amount is grouped in the user's locale.
    expect(v.guidance).toBe(guidance.replace('~5.1 Div (1,100 Ex)', formatPrice(1100, 214)));
  });

  const ringFit = (score: number, title = 'Frost Wolf'): BuildFit => ({
    preset: build('druid/frost-wolf', [], { title }),
    slot: slot('ring', []),
    score,
    matched: [],
    tradeCategory: null,
  });
  const ring = (il: number | null, openAffixes: number, extra: Partial<ParsedItem> = {}): ParsedItem => ({
    ...parse(itemText('jewel-rare-advanced')),
    inferredSlot: 'jewel',
    modLines: [],
    itemLevel: il,
    openAffixes,
    ...extra,
  });

  // prettier-ignore
  it.each<[string, ParsedItem, number, number, number, string, string]>([
    ['A with no strong fit', ring(80, 0), 70, 0, 0, 'KEEP / PRICE CHECK', 'Strong Patch 1.0 fit for 1 build (led by Frost Wolf). Check live Trade2 listings below before pricing.'],
    ['S with three strong fits', ring(80, 0), 85, 3, 3, 'HIGH-END META — PRICE CHECK', 'Strong Patch 1.0 fit for 3 builds (led by Frost Wolf). Check live Trade2 listings below before pricing.'],
    ['B at item level 60', ring(60, 2), 55, 0, 1, 'EARLY MAPS / LEVELING', 'Usable early-map / late-campaign piece for Frost Wolf (ilvl 60) — equip if an upgrade or drop in a Merchant dump tab.'],
    ['B with one open affix', ring(75, 1), 55, 0, 1, 'MID-TIER — DUMP TAB', 'Matches 1 build with 1 open affix slot — consider crafting or checking live Trade2 comps.'],
    ['B with two open affixes', ring(75, 2), 55, 0, 3, 'MID-TIER — DUMP TAB', 'Matches 3 builds with 2 open affix slots — consider crafting or checking live Trade2 comps.'],
    ['B without open affixes', ring(75, 0), 55, 0, 0, 'MID-TIER — DUMP TAB', 'Matches 0 builds — good Merchant dump-tab candidate; run Trade2 below if unsure.'],
    ['C at item level 40', ring(40, 0), 40, 0, 0, 'CAMPAIGN / LEVELING GEAR', 'Decent campaign leveling stats for Frost Wolf (ilvl 40), but low mod tiers / base level for endgame trade.'],
    ['C at item level 70', ring(70, 0), 40, 0, 0, 'LOW-TIER / BUDGET', 'Low-tier fit for Frost Wolf — safe to drop in a cheap dump tab or salvage/vendor.'],
    ['D with quality', ring(70, 0, { quality: 5 }), 10, 0, 0, 'SAFE TO VENDOR / SALVAGE', 'Low Patch 1.0 meta demand — break down at the Salvage Bench for Shards/Whetstones.'],
    ['D without sockets or quality', ring(70, 0), 10, 0, 0, 'SAFE TO VENDOR / SALVAGE', 'Low Patch 1.0 meta demand — safe to vendor for Gold or disenchant.'],
  ])('%s', (_name, item, score, strong, usable, actionLabel, guidance) => {
    expect(verdict(item, null, ringFit(score), strong, usable)).toEqual({ actionLabel, guidance });
  });
});

describe('appraiseItem', () => {
  it('names as many matching builds as the card lists, also when none reaches a usable fit', () => {
    const text = [
      'Item Class: Amulets',
      'Rarity: Rare',
      'Storm Charm',
      'Gold Amulet',
      '--------',
      'Item Level: 80',
      '--------',
      '+3 to Level of all Spell Skills',
      '+30 to maximum Life',
    ].join('\n');
    const builds = ['witch/a', 'witch/b', 'witch/c'].map((k) => build(k, [slot('amulet', [['+# to maximum Life', 100]])]));
    const a = appraiseItem(parse(text), builds, null);
    // Every fit is below 46, yet the skill levels lift the grade to B.
    expect(a.rankings.every((f) => f.score < 46)).toBe(true);
    expect(a.grade.letter).toBe('B');
    expect(a.guidance).toBe('Matches 3 builds with 4 open affix slots — consider crafting or checking live Trade2 comps.');
  });

  it('appraises against no builds and no economy as vendor trash', () => {
    const a = appraiseItem(parse(itemText('normal-body')), [], null);
    expect(a).toMatchObject({ economy: null, rankings: [], best: null, actionLabel: 'SAFE TO VENDOR / SALVAGE' });
    expect(a.grade).toMatchObject({ letter: 'D', numeric: 15 });
    expect(a.guidance).toContain('Salvage Bench');
  });

  it('ranks the builds and grades from the best fit', () => {
    const item = parse(itemText('rare-ring-advanced'));
    const builds = [
      build(
        'witch/a',
        [
          slot('ring', [
            ['+#% to Chaos Resistance', 50],
            ['+# to Strength', 50],
          ]),
        ],
        { top_score: 50 },
      ),
      build(
        'ranger/b',
        [
          slot('ring', [
            ['+# to maximum Life', 60],
            ['+#% to all Elemental Resistances', 40],
          ]),
        ],
        { top_score: 40, title: 'Lightning Arrow' },
      ),
    ];
    const a = appraiseItem(item, builds, { meta: {} });
    expect(a.rankings.map((f) => [f.preset.key, f.score])).toEqual([
      ['ranger/b', 100],
      ['witch/a', 50],
    ]);
    expect(a.best).toBe(a.rankings[0]);
    expect(fitBuilds(item, builds).strongCount).toBe(1);
    // 100 + 5 (all resistances) + 4 (chaos resistance) + 2 (mean tier 3), capped at 99.
    expect(a.grade).toMatchObject({ letter: 'S+', numeric: 99, reasons: ['Mid-High Tiers'] });
    expect(a.actionLabel).toBe('HIGH-END META — PRICE CHECK');
    expect(a.guidance).toContain('(led by Lightning Arrow)');
  });
});
