import { describe, expect, it } from 'vitest';
import {
  buildBaseQuery,
  buildRareQuery,
  buildRareStatFilters,
  buildShopQuery,
  buildUniqueQuery,
  buildUniqueStatFilters,
  rareStatFiltersFor,
  shopTradeCategory,
  tradeSearchLink,
} from './query';
import { addPseudoResistanceFilter, sumResistances } from './resistances';
import { scoreBuildFit } from './fit';
import { parseItemText } from './parser';
import { itemText } from './__fixtures__';
import { build, slot } from './__fixtures__/builds';
import type { BuildSlot, TradeStat } from '../documents';
import type { MatchedAffix, ParsedItem, TradeStatFilter } from './types';

const parse = (text: string) => parseItemText(text) as ParsedItem;
const stat = (id: string, label: string, weight = 10): TradeStat => ({ id, label, weight });
const matched = (label: string, line: string, rollValue: number, extra: Partial<MatchedAffix> = {}): MatchedAffix => ({
  affix: { label, weight: 40, affix: 'prefix' },
  matchedLine: line,
  rollValue,
  affixBadge: 'P1',
  rollPct: 60,
  ...extra,
});
const row = (id: string, extra: Partial<TradeStatFilter> = {}): TradeStatFilter => ({
  id,
  label: id,
  modLine: id,
  enabled: true,
  weight: 10,
  rollPct: null,
  ...extra,
});

describe('rare filter rows', () => {
  const ringSlot: BuildSlot = {
    ...slot('ring', []),
    trade_stats: [
      stat('life', '+# to maximum Life'),
      stat('fire', '+#% to Fire Resistance'),
      stat('fire2', '+#% to Fire Resistance'),
      stat('', '+# to Strength'),
      stat('str', '+# to Strength'),
      stat('lvl', '+# to Level of all Spell Skills'),
      stat('ms', '#% increased Movement Speed'),
    ],
  };

  it('writes one row per matched affix, in member order', () => {
    const [r] = buildRareStatFilters(ringSlot, [matched('+# to maximum Life', '+45(40-50) to maximum Life', 45)]);
    expect(Object.keys(r)).toEqual(['id', 'label', 'modLine', 'minVal', 'enabled', 'weight', 'affixBadge', 'rollPct']);
    expect(r).toEqual({
      id: 'life',
      label: '+# to maximum Life',
      modLine: '+45 to maximum Life',
      minVal: 36,
      enabled: true,
      weight: 40,
      affixBadge: 'P1',
      rollPct: 60,
    });
  });

  it.each<[number, string, number, number | undefined]>([
    [1, '+45 to maximum Life', 45, 45],
    [0.8, '+45 to maximum Life', 45, 36],
    [0.7, '+2 to Level of all Spell Skills', 2, 2],
    [1, '+2 to Level of all Spell Skills', 2.9, 2],
    [0.8, '+0.6 to Strength', 0.6, 1],
    [0.8, 'Strength is doubled', 0, undefined],
  ])('floor %d of %j (value %d): minimum %s', (floor, line, value, minVal) => {
    const label = line.includes('Level') ? '+# to Level of all Spell Skills' : line.includes('Life') ? '+# to maximum Life' : '+# to Strength';
    const [r] = buildRareStatFilters(ringSlot, [matched(label, line, value)], floor);
    expect(r.minVal).toBe(minVal);
    expect('minVal' in r).toBe(minVal !== undefined);
  });

  it('gives a second affix on the same stat the next matching stat, then none; skips stats without id', () => {
    const rows = buildRareStatFilters(ringSlot, [
      matched('+#% to Fire Resistance', '+30% to Fire Resistance', 30),
      matched('+#% to Fire Resistance', '+20% to Fire Resistance', 20),
      matched('+#% to Fire Resistance', '+10% to Fire Resistance', 10),
      matched('+# to Strength', '+12 to Strength', 12),
      matched('Chaos', '+12% to Chaos Resistance', 12),
    ]);
    expect(rows.map((r) => r.id)).toEqual(['fire', 'fire2', 'str']);
  });

  it("leaves out a line that names none of the slot's stats, whatever its affix's label names", () => {
    const rows = buildRareStatFilters(ringSlot, [matched('#% increased Movement Speed', 'Some odd wording', 5)]);
    expect(rows).toEqual([]);
  });

  // A slot that lists near stats before the one the line is.
  const nearFirst: BuildSlot = {
    ...slot('amulet', []),
    trade_stats: [
      stat('life', '+# to maximum Life'),
      stat('fire', '+#% to Fire Resistance'),
      stat('ias', '#% increased Attack Speed'),
      stat('minionlife', 'Minions have #% increased maximum Life'),
      stat('allres', '+#% to all Elemental Resistances'),
      stat('cast', '#% increased Cast Speed'),
      stat('projlvl', '+# to Level of all Projectile Skills'),
      stat('minionlvl', '+# to Level of all Minion Skills'),
    ],
  };
  it.each<[affix: string, line: string, slot: BuildSlot, id: string | null]>([
    ['Minions have #% increased maximum Life', 'Minions have 35(30-40)% increased maximum Life', nearFirst, 'minionlife'],
    ['+#% to Fire Resistance', '+14(11-15)% to all Elemental Resistances', nearFirst, 'allres'],
    ['#% increased Cast Speed', '12% increased Cast Speed', nearFirst, 'cast'],
    ['+# to Level of all Minion Skills', '+3 to Level of all Minion Skills', nearFirst, 'minionlvl'],
    // the slot has no stat for the line: no row rather than a near one
    ['+#% to Fire Resistance', '+14% to all Elemental Resistances', ringSlot, null],
    ['+# to maximum Life', 'Minions have 35% increased maximum Life', ringSlot, null],
  ])('%j on %j sends %s', (affix, line, s, id) => {
    const rows = buildRareStatFilters(s, [matched(affix, line, 10)]);
    expect(rows.map((r) => r.id)).toEqual(id === null ? [] : [id]);
    if (id !== null) expect(rows[0].modLine).toBe(line.replace(/\(\d+-\d+\)/, ''));
  });

  it('enables 4 rows, or 2 for a weapon whose damage lines are left to the DPS floor', () => {
    const many = [
      matched('+# to maximum Life', '+60 to maximum Life', 60),
      matched('+#% to Fire Resistance', '+30% to Fire Resistance', 30),
      matched('+#% to Fire Resistance', '+20% to Fire Resistance', 20),
      matched('+# to Strength', '+12 to Strength', 12),
      matched('#% increased Movement Speed', '20% increased Movement Speed', 20),
    ];
    expect(buildRareStatFilters(ringSlot, many).map((r) => r.enabled)).toEqual([true, true, true, true, false]);

    const weaponSlot: BuildSlot = {
      ...slot('weapon', []),
      trade_stats: [
        stat('phys', 'Adds # to # Physical Damage'),
        stat('ias', '#% increased Attack Speed'),
        stat('lvl', '+# to Level of all Projectile Skills'),
        stat('crit', '+#% to Critical Damage Bonus'),
      ],
    };
    const weaponRows = buildRareStatFilters(
      weaponSlot,
      [
        matched('Adds # to # Physical Damage', 'Adds 26(22-33) to 45(38-57) Physical Damage', 35.5),
        matched('#% increased Attack Speed', '8% increased Attack Speed', 8),
        matched('+# to Level of all Projectile Skills', '+3 to Level of all Projectile Skills', 3),
        matched('+#% to Critical Damage Bonus', '+12% to Critical Damage Bonus', 12),
      ],
      0.8,
      true,
    );
    expect(weaponRows.map((r) => [r.id, r.enabled])).toEqual([
      ['phys', false],
      ['ias', true],
      ['lvl', true],
      ['crit', false],
    ]);
  });

  it('is empty for a slot without trade stats or a fit without matches', () => {
    expect(buildRareStatFilters(slot('ring', []), [matched('+# to maximum Life', '+60 to maximum Life', 60)])).toEqual([]);
    expect(buildRareStatFilters(ringSlot, [])).toEqual([]);
  });
});

describe('resistance sums and the pseudo row', () => {
  it('sums the ring of the fixture set and replaces its elemental rows', () => {
    const ring = parse(itemText('rare-ring-advanced'));
    const sums = sumResistances(ring);
    expect(sums).toEqual({ totalEleRes: 66, eleResLineCount: 2, chaosRes: 23, maxLife: 96, spirit: 0, movementSpeed: 0 });
    const rows = [
      row('life', { label: '+# to maximum Life' }),
      row('ele', { label: '+#% to all Elemental Resistances', modLine: '+14% to all Elemental Resistances' }),
    ];
    const out = addPseudoResistanceFilter(rows, sums);
    expect(out[0]).toEqual({
      id: 'pseudo.pseudo_total_elemental_resistance',
      label: 'Total Elemental Resistance (Pseudo)',
      modLine: '+66% Total Elemental Resistance (Summed)',
      minVal: 52,
      enabled: true,
      weight: 92,
      affixBadge: 'SUM',
      rollPct: null,
    });
    expect(out.slice(1).map((r) => [r.id, r.enabled])).toEqual([
      ['life', true],
      ['ele', false],
    ]);
    expect(rows[1].enabled).toBe(true);
  });

  it.each<[string[], number, number]>([
    // a dual line adds to both elements it names
    [['+12% to Fire and Cold Resistances', '+10% to Lightning Resistance'], 34, 2],
    [['+1% to Maximum Fire Resistance', '+30% to Fire Resistance'], 30, 1],
    [['+5% to maximum Life', '10% increased Spirit', '+30 to Spirit'], 0, 0],
  ])('%j: total %d over %d lines', (lines, total, count) => {
    const item = parse(['Rarity: Rare', 'A', '--------', ...lines].join('\n'));
    expect(sumResistances(item)).toMatchObject({ totalEleRes: total, eleResLineCount: count });
  });

  it('keeps a negative chaos sum and a summed spirit', () => {
    const item = parse('Rarity: Rare\nA\n--------\n-17% to Chaos Resistance\n+30 to Spirit\n12% increased Movement Speed');
    expect(sumResistances(item)).toMatchObject({ chaosRes: -17, spirit: 30, movementSpeed: 12 });
  });

  it.each<[number, number, boolean, number | null]>([
    [39, 2, false, null],
    [40, 2, true, 32],
    [48, 3, true, 38],
    [45, 1, false, null],
    [20, 5, false, null],
  ])('total %d over %d lines: pseudo row %s', (totalEleRes, eleResLineCount, added, minVal) => {
    const sums = { totalEleRes, eleResLineCount, chaosRes: 0, maxLife: 0, spirit: 0, movementSpeed: 0 };
    const out = addPseudoResistanceFilter([row('fire', { label: '+#% to Fire Resistance' })], sums);
    expect(out[0].id === 'pseudo.pseudo_total_elemental_resistance').toBe(added);
    if (minVal !== null) expect(out[0].minVal).toBe(minVal);
  });

  it('leaves a list without elemental rows unchanged', () => {
    const rows = [row('life', { label: '+# to maximum Life' }), row('max', { label: '+#% to Maximum Fire Resistance' })];
    const sums = { totalEleRes: 80, eleResLineCount: 3, chaosRes: 0, maxLife: 0, spirit: 0, movementSpeed: 0 };
    expect(addPseudoResistanceFilter(rows, sums)).toBe(rows);
  });

  it('rareStatFiltersFor builds the rows of a fit at a floor, with the pseudo row', () => {
    const ring = parse(itemText('rare-ring-advanced'));
    const ringSlot = {
      ...slot('ring', [
        ['+# to maximum Life', 50],
        ['+#% to Cold Resistance', 30],
        ['+#% to Chaos Resistance', 20],
      ]),
      trade_stats: [stat('life', '+# to maximum Life'), stat('cold', '+#% to Cold Resistance'), stat('chaos', '+#% to Chaos Resistance')],
    };
    const fit = scoreBuildFit(build('a/b', [ringSlot]), ring)!;
    const rows = rareStatFiltersFor(fit, ring, 100);
    expect(rows.map((r) => [r.id, r.minVal, r.enabled])).toEqual([
      ['pseudo.pseudo_total_elemental_resistance', 52, true],
      ['life', 96, true],
      ['cold', 24, false],
      ['chaos', 23, true],
    ]);
    expect(rareStatFiltersFor(fit, ring).find((r) => r.id === 'life')?.minVal).toBe(76);
  });
});

describe('unique filter rows', () => {
  const builds = [
    build('a/one', [{ ...slot('amulet', []), trade_stats: [stat('attr', '+# to all Attributes'), stat('', '+# to Strength')] }]),
    build('a/two', [
      { ...slot('amulet', []), trade_stats: [stat('attr', 'ignored later label'), stat('attr2', '+# to all Attributes')] },
      { ...slot('belt', []), trade_stats: [stat('life', '+# to maximum Life')] },
    ]),
  ];

  it('takes each variable mod to the first unused stat of the slots that fit', () => {
    const item = parse(itemText('unique-amulet-advanced'));
    const rows = buildUniqueStatFilters(item, builds);
    expect(rows).toEqual([
      { id: 'attr', label: '+# to all Attributes', modLine: '+6 to all Attributes', minVal: 5, enabled: false, weight: 50, rollPct: 50 },
      { id: 'attr2', label: '+# to all Attributes', modLine: '+93 to all Attributes', minVal: 85, enabled: false, weight: 65, rollPct: 65 },
    ]);
    expect(Object.keys(rows[0])).not.toContain('affixBadge');
  });

  it.each<[string, number, boolean]>([
    ['+1(1-2) to all Attributes', 1, false],
    ['+50(40-52) to all Attributes', 46, true],
    ['+12(10-30) to all Attributes', 11, false],
  ])('%j: minimum %d, enabled %s', (line, minVal, enabled) => {
    const item = parse(`Item Class: Amulets\nRarity: Unique\nX\nY Amulet\n--------\n${line}`);
    expect(buildUniqueStatFilters(item, builds)[0]).toMatchObject({ minVal, enabled });
  });

  it('uses every slot for an item without a slot, and skips mods without rolls', () => {
    const item = parse('Item Class: Relics\nRarity: Unique\nX\nY\n--------\n+40(30-50) to maximum Life\n+10 to all Attributes');
    expect(buildUniqueStatFilters(item, builds).map((r) => r.id)).toEqual(['life']);
  });
});

describe('rare query', () => {
  it('sends enabled rows, with minimums other than 0, category and rarity, and a DPS floor', () => {
    const q = buildRareQuery(
      'weapon.bow',
      [row('a', { minVal: 36 }), row('b', { minVal: 0 }), row('c', { minVal: null }), row('d'), row('e', { enabled: false, minVal: 9 })],
      412.7,
    );
    expect(JSON.stringify(q)).toBe(
      '{"query":{"status":{"option":"available"},"stats":[{"type":"and","filters":[{"id":"a","value":{"min":36}},{"id":"b"},{"id":"c"},{"id":"d"}]}],' +
        '"filters":{"type_filters":{"filters":{"category":{"option":"weapon.bow"},"rarity":{"option":"rare"}}},"equipment_filters":{"filters":{"dps":{"min":412}}}}},"sort":{"price":"asc"}}',
    );
  });

  it('has no stats without enabled rows, and no category or DPS floor when they are missing', () => {
    for (const [category, dps] of [
      [null, null],
      ['', 0],
      [undefined, -5],
    ] as const) {
      expect(buildRareQuery(category, [row('a', { enabled: false })], dps)).toEqual({
        query: { status: { option: 'available' }, filters: { type_filters: { filters: { rarity: { option: 'rare' } } } } },
        sort: { price: 'asc' },
      });
    }
  });
});

describe('unique query', () => {
  it('is status, name and type without options; leaves out an empty type', () => {
    expect(JSON.stringify(buildUniqueQuery('Headhunter', 'Heavy Belt'))).toBe(
      '{"query":{"status":{"option":"available"},"name":"Headhunter","type":"Heavy Belt"},"sort":{"price":"asc"}}',
    );
    expect(buildUniqueQuery('Headhunter', '').query).toEqual({ status: { option: 'available' }, name: 'Headhunter' });
  });

  it('sends corruption, sockets and every enabled row with its minimum, 0 and null included', () => {
    const q = buildUniqueQuery("Kaom's Heart", 'Glorious Plate', {
      corrupted: 'yes',
      minSockets: 2,
      statFilters: [row('a', { minVal: 0 }), row('b', { minVal: null }), row('c'), row('d', { enabled: false })],
    });
    expect(JSON.stringify(q)).toBe(
      '{"query":{"status":{"option":"available"},"name":"Kaom\'s Heart","type":"Glorious Plate","stats":[{"type":"and","filters":[{"id":"a","value":{"min":0}},{"id":"b","value":{"min":null}},{"id":"c"}]}],' +
        '"filters":{"misc_filters":{"filters":{"corrupted":{"option":"true"}}},"equipment_filters":{"filters":{"rune_sockets":{"min":2}}}}},"sort":{"price":"asc"}}',
    );
  });

  it.each<['yes' | 'no' | 'any', unknown]>([
    ['no', { misc_filters: { filters: { corrupted: { option: 'false' } } } }],
    ['any', undefined],
  ])('corrupted %s', (corrupted, filters) => {
    expect(buildUniqueQuery('X', 'Y', { corrupted, minSockets: 0, statFilters: [] }).query.filters).toEqual(filters);
  });
});

describe('base query', () => {
  it('asks for a normal base at the item level or above', () => {
    const item = parse(itemText('normal-body'));
    expect(JSON.stringify(buildBaseQuery(item))).toBe(
      '{"query":{"status":{"option":"available"},"type":"Expert Hexer\'s Robe","filters":{"type_filters":{"filters":{"rarity":{"option":"normal"}}},"misc_filters":{"filters":{"ilvl":{"min":82}}}}},"sort":{"price":"asc"}}',
    );
    expect(buildBaseQuery({ ...item, itemLevel: null }).query.filters).toEqual({ type_filters: { filters: { rarity: { option: 'normal' } } } });
  });
});

describe('shop', () => {
  it.each<[string, string | null, string | null]>([
    ['helmet', null, 'armour.helmet'],
    ['Body Armour', '', 'armour.chest'],
    ['chest', null, 'armour.chest'],
    ['gloves', null, 'armour.gloves'],
    ['boots', null, 'armour.boots'],
    ['amulet', null, 'accessory.amulet'],
    ['ring2', null, 'accessory.ring'],
    ['helm-ring', null, 'armour.helmet'],
    ['belt', null, 'accessory.belt'],
    ['shield', null, 'armour.shield'],
    ['focus', null, 'armour.focus'],
    ['quiver', null, 'armour.quiver'],
    ['weapon2', null, 'weapon'],
    ['jewel', null, null],
    ['jewel', 'jewel', 'jewel'],
  ])('category of %j (trade category %j): %j', (key, tc, category) => {
    expect(shopTradeCategory(key, tc)).toBe(category);
  });

  const stats = Array.from({ length: 20 }, (_, i) => stat(`s${i}`, `stat ${i}`, 20 - i));
  const options = { maxPriceAmount: null, maxReqLevel: null, excludeCorrupted: false };

  it('weighs the first 14 usable stats and sorts by the weighted sum', () => {
    const q = buildShopQuery(
      { ...slot('ring', []), trade_stats: [stat('', 'no id', 50), stat('zero', 'z', 0), stat('small', 's', 0.4), stat('half', 'h', 2.5), ...stats] },
      options,
    );
    const group = q.query.stats![0];
    expect(group.type).toBe('weight');
    expect(group.filters).toHaveLength(14);
    expect(group.filters.slice(0, 3)).toEqual([
      { id: 'small', value: { weight: 1 } },
      { id: 'half', value: { weight: 3 } },
      { id: 's0', value: { weight: 20 } },
    ]);
    expect(group.filters.at(-1)!.id).toBe('s11');
    expect(JSON.stringify(q.sort)).toBe('{"statgroup.0":"desc"}');
    expect(JSON.stringify(q.query.filters)).toBe('{"type_filters":{"filters":{"rarity":{"option":"nonunique"},"category":{"option":"accessory.ring"}}}}');
  });

  it('puts budget, level and corruption filters in their order', () => {
    const q = buildShopQuery(
      { ...slot('', []), slot: 'Boots', trade_stats: stats.slice(0, 1) },
      { maxPriceAmount: 2.5, maxPriceCurrency: 'divine', maxReqLevel: 70, excludeCorrupted: true },
    );
    expect(JSON.stringify(q.query)).toBe(
      '{"status":{"option":"available"},"stats":[{"type":"weight","filters":[{"id":"s0","value":{"weight":20}}],"value":{"min":1}}],' +
        '"filters":{"type_filters":{"filters":{"rarity":{"option":"nonunique"},"category":{"option":"armour.boots"}}},' +
        '"trade_filters":{"filters":{"price":{"max":2.5,"option":"divine"}}},"req_filters":{"filters":{"lvl":{"max":70}}},' +
        '"misc_filters":{"filters":{"corrupted":{"option":"false"}}}}}',
    );
    expect(buildShopQuery({ ...slot('boots', []) }, { ...options, maxPriceAmount: 10 }).query.filters?.trade_filters).toEqual({
      filters: { price: { max: 10, option: 'exalted' } },
    });
  });

  it('falls back to an empty "and" group sorted by price without usable stats', () => {
    const q = buildShopQuery({ ...slot('jewel', []), trade_stats: [stat('a', 'a', 0)] }, options);
    expect(q).toEqual({
      query: {
        status: { option: 'available' },
        stats: [{ type: 'and', filters: [] }],
        filters: { type_filters: { filters: { rarity: { option: 'nonunique' } } } },
      },
      sort: { price: 'asc' },
    });
  });
});

describe('tradeSearchLink', () => {
  it('percent-encodes the league and the compact query', () => {
    const q = buildUniqueQuery('Headhunter', 'Heavy Belt');
    const link = tradeSearchLink('Conquerors of Wraeclast', q, 'https://trade.example');
    expect(link).toBe(
      'https://trade.example/trade2/search/poe2/Conquerors%20of%20Wraeclast?q=' +
        '%7B%22query%22%3A%7B%22status%22%3A%7B%22option%22%3A%22available%22%7D%2C%22name%22%3A%22Headhunter%22%2C%22type%22%3A%22Heavy%20Belt%22%7D%2C%22sort%22%3A%7B%22price%22%3A%22asc%22%7D%7D',
    );
    expect(decodeURIComponent(link.split('?q=')[1])).toBe(JSON.stringify(q));
  });

  it("leaves - _ . ! ~ * ' ( ) as they are and writes UTF-8 in upper-case hexadecimal", () => {
    expect(tradeSearchLink("a-b_c.d!e~f*g'h(i)", buildUniqueQuery('Kaom’s Heart', ''), 'x')).toMatch(
      /^x\/trade2\/search\/poe2\/a-b_c\.d!e~f\*g'h\(i\)\?q=.*Kaom%E2%80%99s%20Heart/,
    );
  });

  it('does not throw on a league with a lone surrogate', () => {
    expect(tradeSearchLink('bad\uD800league', buildUniqueQuery('X', ''), 'x')).toContain('bad%EF%BF%BDleague');
  });
});
