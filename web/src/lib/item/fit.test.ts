import { describe, expect, it } from 'vitest';
import { findBuildSlot, findUniqueBuilds, fitBuilds, scoreBuildFit } from './fit';
import { parseItemText } from './parser';
import { itemText } from './__fixtures__';
import { build, slot } from './__fixtures__/builds';
import type { ParsedItem } from './types';

const parse = (text: string) => parseItemText(text) as ParsedItem;
const rare = (itemClass: string, base: string, lines: string[], props: string[] = []) =>
  parse([`Item Class: ${itemClass}`, 'Rarity: Rare', 'Test Name', base, '--------', ...props, '--------', 'Item Level: 80', '--------', ...lines].join('\n'));

describe('findBuildSlot', () => {
  const ringBuild = build('ranger/ring-test', [slot('amulet', []), slot('ring1', [], { slot: 'Ring' }), slot('ring2', [])]);
  it('takes the first slot whose key or name holds the slot word', () => {
    const ring = parse(itemText('rare-ring-plain'));
    expect(findBuildSlot(ringBuild, ring)?.key).toBe('ring1');
    const named = build('warrior/x', [slot('chest', [], { slot: 'Body Armour' })]);
    expect(findBuildSlot(named, parse(itemText('normal-body')))?.key).toBe('chest');
  });

  it.each([
    ['a crossbow slot refuses a bow', { base: 'Siege Crossbow' }, 'rare-bow-advanced', null],
    ['a crossbow slot takes a crossbow', { base: 'Siege Crossbow' }, 'rare-crossbow-plain', 'weapon'],
    ['a slot naming no family takes any weapon', { base: 'Anything', item_class: 'Two Hand' }, 'rare-bow-advanced', 'weapon'],
    ['the family may come from the item class', { item_class: 'Quarterstaves' }, 'rare-bow-advanced', null],
  ])('%s', (_name, extra, fixture, key) => {
    const b = build('ranger/w', [slot('weapon', [], extra), slot('weapon2', [], { base: 'Gemini Bow' })]);
    expect(findBuildSlot(b, parse(itemText(fixture)))?.key ?? null).toBe(key);
  });

  it('finds no slot for an item without slot or a build without slots', () => {
    expect(findBuildSlot(ringBuild, parse(itemText('currency-exalted')))).toBeNull();
    expect(findBuildSlot(build('a/b', []), parse(itemText('rare-ring-plain')))).toBeNull();
    expect(findBuildSlot({ ...build('a/b', []), slots: undefined }, parse(itemText('rare-ring-plain')))).toBeNull();
  });
});

describe('scoring one build', () => {
  const sixAffixes: [string, number][] = [
    ['+# to maximum Life', 100],
    ['+#% to Fire Resistance', 80],
    ['+#% to Cold Resistance', 60],
    ['+#% to Lightning Resistance', 40],
    ['+# to Strength', 20],
    ['+# to Dexterity', 10],
  ];
  // Life at factor 1, fire resistance at 0.75: (100 + 60) / 310.
  const lines = ['+90 to maximum Life', '+20% to Fire Resistance'];

  it('weighs matched lines by their strength against the counted weights', () => {
    const fit = scoreBuildFit(build('a/b', [slot('ring', sixAffixes)]), rare('Rings', 'Ruby Ring', lines))!;
    expect(fit.score).toBe(52);
    expect(fit.matched.map((m) => [m.affix.label, m.matchedLine, m.rollValue])).toEqual([
      ['+# to maximum Life', '+90 to maximum Life', 90],
      ['+#% to Fire Resistance', '+20% to Fire Resistance', 20],
    ]);
  });

  it.each([
    ['evasion body against armour and evasion', 'Armour/Evasion', ['Evasion Rating: 300'], 42],
    ['armour and evasion body against the same', 'Armour/Evasion', ['Armour: 200', 'Evasion Rating: 300'], 56],
    ['energy shield body against armour', 'Armour Body Armour', ['Energy Shield: 100'], 32],
    ['armour body against "Armour " class', 'Armour Body Armour', ['Armour: 100'], 56],
    ['a body without defences', 'Armour/Evasion', [], 52],
  ])('%s', (_name, itemClass, props, score) => {
    const b = build('a/b', [slot('body', sixAffixes, { item_class: itemClass })]);
    expect(scoreBuildFit(b, rare('Body Armours', 'Some Vest', lines, props))!.score).toBe(score);
  });

  it('scores a jewel against its first 4 affixes, at 0.88 off its base', () => {
    const jewelAffixes: [string, number][] = [
      ['#% increased Attack Damage', 50],
      ['#% increased Attack Speed', 50],
      ['Critical Damage Bonus', 50],
      ['+# to Strength', 50],
      ['#% increased Spell Damage', 999],
    ];
    const item = parse(itemText('jewel-rare-advanced'));
    const on = (base: string, secondary?: string) => scoreBuildFit(build('a/b', [slot('jewel', jewelAffixes, { base, secondary_base: secondary })]), item)!;
    // 13% attack damage rates 0.78, 4% attack speed on a jewel 1, 14% critical on a jewel 1.
    expect(on('Emerald').score).toBe(Math.round(((50 * 0.78 + 50 + 50) / 200) * 100));
    expect(on('Ruby', 'Emerald').score).toBe(70);
    expect(on('Ruby', 'Sapphire').score).toBe(Math.round((139 / 200) * 100 * 0.88));
    expect(on('Ruby').matched.map((m) => m.affixBadge)).toEqual(['P2', 'S1', 'S2']);
  });

  it('adds matches beyond the counted affixes to the sum only, up to 100', () => {
    const affixes: [string, number][] = [
      ['+# to Strength', 10],
      ['+# to Dexterity', 10],
      ['+# to Intelligence', 10],
      ['+# to maximum Mana', 10],
      ['+# to Accuracy Rating', 10],
      ['+# to Armour', 10],
      ['+# to maximum Life', 200],
    ];
    expect(scoreBuildFit(build('a/b', [slot('ring', affixes)]), rare('Rings', 'Ruby Ring', ['+90 to maximum Life']))!.score).toBe(100);
  });

  it('takes each line once, first for the affix that is that very modifier', () => {
    const affixes: [string, number][] = [
      ['+#% to Fire Resistance', 10],
      ['+#% to all Elemental Resistances', 10],
      ['+#% to Cold Resistance', 10],
    ];
    const ring = rare('Rings', 'Ruby Ring', ['+14% to all Elemental Resistances']);
    const fit = scoreBuildFit(build('a/b', [slot('ring', affixes)]), ring)!;
    expect(fit.matched.map((m) => m.affix.label)).toEqual(['+#% to all Elemental Resistances']);
    // Without an all-elemental affix the line gives the first element that asks for it.
    const single = scoreBuildFit(build('a/b', [slot('ring', [affixes[2], affixes[0]])]), ring)!;
    expect(single.matched.map((m) => m.affix.label)).toEqual(['+#% to Cold Resistance']);
    // Matches stay in the slot's affix order whichever pass found them.
    const both = scoreBuildFit(
      build('a/b', [slot('ring', affixes)]),
      rare('Rings', 'Ruby Ring', ['+14% to all Elemental Resistances', '+12% to Fire and Cold Resistances']),
    )!;
    expect(both.matched.map((m) => [m.affix.label, m.matchedLine])).toEqual([
      ['+#% to Fire Resistance', '+12% to Fire and Cold Resistances'],
      ['+#% to all Elemental Resistances', '+14% to all Elemental Resistances'],
    ]);
  });

  it("a minion line, a leech line and a cast speed line fill none of the player's own affixes", () => {
    const affixes: [string, number][] = [
      ['+# to maximum Life', 100],
      ['#% increased Attack Speed', 50],
      ['+# to Level of all Projectile Skills', 50],
    ];
    const lines = [
      'Minions have 35% increased maximum Life',
      'Leeches 8% of Physical Damage as Life',
      '12% increased Cast Speed',
      '+3 to Level of all Minion Skills',
    ];
    const fit = scoreBuildFit(build('a/b', [slot('amulet', affixes)]), rare('Amulets', 'Lapis Amulet', lines))!;
    expect([fit.score, fit.matched]).toEqual([0, []]);
  });

  it("gives a fit of 0 when nothing matches, and the slot's trade category", () => {
    const b = build('a/b', [slot('ring', [['+# to Strength', 10]], { trade_category: 'accessory.ring' })]);
    const fit = scoreBuildFit(b, parse(itemText('rare-ring-plain')))!;
    expect(fit).toMatchObject({ score: 0, matched: [], tradeCategory: 'accessory.ring' });
    expect(scoreBuildFit(build('a/b', [slot('ring', [])]), parse(itemText('rare-ring-plain')))).toMatchObject({ score: 0, tradeCategory: null });
  });

  // prettier-ignore
  it.each<[fixture: string, key: string, affixes: [string, number][], matched: string[], score: number]>([
    // Flavour in front of a "Corrupted" and a "Note:" section names strength; in the advanced form, life.
    ['unique-gloves-corrupted-note', 'gloves', [['+# to Strength', 100], ['+# to maximum Life', 100]], ['+64 to maximum Life'], 38],
    ['unique-helmet-advanced-corrupted', 'helmet', [['+# to maximum Life', 100], ['#% increased Rarity of Items found', 50]], ['10% increased Rarity of Items found'], 15],
  ])('fits a unique by its modifiers, never its flavour: %s', (fixture, key, affixes, matched, score) => {
    const fit = scoreBuildFit(build('a/b', [slot(key, affixes)]), parse(itemText(fixture)))!;
    expect(fit.matched.map((m) => m.matchedLine)).toEqual(matched);
    expect(fit.score).toBe(score);
  });

  it('carries the roll percentage and badge of the matched line', () => {
    const b = build('a/b', [
      slot('ring', [
        ['+# to maximum Life', 10],
        ['+#% to Chaos Resistance', 10],
      ]),
    ]);
    const fit = scoreBuildFit(b, parse(itemText('rare-ring-advanced')))!;
    expect(fit.matched.map((m) => [m.affixBadge, m.rollPct])).toEqual([
      ['P3', 79],
      ['S3', 50],
    ]);
    const plain = scoreBuildFit(b, parse(itemText('rare-ring-plain')))!;
    expect(plain.matched.map((m) => [m.affixBadge, m.rollPct])).toEqual([
      [null, null],
      [null, null],
    ]);
  });
});

describe('ranking', () => {
  const ring = rare('Rings', 'Ruby Ring', ['+90 to maximum Life']);
  const withScore = (key: string, lifeWeight: number, top?: number) =>
    build(
      key,
      [
        slot('ring', [
          ['+# to maximum Life', lifeWeight],
          ['+# to Strength', 100 - lifeWeight],
        ]),
      ],
      { top_score: top },
    );

  it('orders by score, then top_score, then build order; counts strong and usable fits', () => {
    const builds = [withScore('a/first', 55, 70), withScore('a/second', 55, 82), withScore('a/third', 65), withScore('a/fourth', 30), withScore('a/fifth', 50)];
    const result = fitBuilds(ring, builds);
    expect(result.rankings.map((f) => [f.preset.key, f.score])).toEqual([
      ['a/third', 65],
      ['a/second', 55],
      ['a/first', 55],
      ['a/fifth', 50],
      ['a/fourth', 30],
    ]);
    expect(result.best?.preset.key).toBe('a/third');
    expect([result.strongCount, result.usableCount]).toEqual([1, 4]);
  });

  it('keeps build order among equal fits without top_score, and leaves out builds without a slot', () => {
    const builds = [withScore('a/one', 50), build('a/none', [slot('belt', [])]), withScore('a/two', 50)];
    expect(fitBuilds(ring, builds).rankings.map((f) => f.preset.key)).toEqual(['a/one', 'a/two']);
  });

  it('fits each build as it would be fitted alone, though the builds share the per-item work', () => {
    const item = parse(itemText('rare-ring-advanced'));
    const labels: [string, number][] = [
      ['+# to maximum Life', 30],
      ['+#% to Chaos Resistance', 20],
      ['+#% to Fire Resistance', 20],
      ['Resistances', 10],
    ];
    // The same labels in other orders and weights take other lines first.
    const builds = [0, 1, 2, 3].map((shift) =>
      build(`a/b${shift}`, [
        slot(
          'ring',
          [...labels.slice(shift), ...labels.slice(0, shift)].map(([l, w], i) => [l, w + i] as [string, number]),
        ),
      ]),
    );
    const together = new Map(fitBuilds(item, builds).rankings.map((f) => [f.preset.key, f]));
    for (const b of builds) expect(together.get(b.key)).toEqual(scoreBuildFit(b, item));
  });

  it('has no best fit without builds', () => {
    expect(fitBuilds(ring, [])).toEqual({ rankings: [], best: null, strongCount: 0, usableCount: 0 });
  });
});

describe('findUniqueBuilds', () => {
  const uses = (name: string, tier: string, top?: number) =>
    build(`a/${name.replace(/\W/g, '')}-${tier}-${top}`, [], { top_score: top, uniques: [{ name, slot: 'Belt', tier }] });

  it('puts core users first, then by top_score', () => {
    const builds = [
      uses('Headhunter', 'chase', 90),
      uses(' headhunter ', 'equipped', 60),
      uses('Headhunter', 'chase', 95),
      uses('Astramentis', 'equipped', 99),
    ];
    expect(findUniqueBuilds('HEADHUNTER', builds).map((u) => [u.tier, u.preset.top_score])).toEqual([
      ['equipped', 60],
      ['chase', 95],
      ['chase', 90],
    ]);
  });

  it('returns nothing for an empty name or builds without uniques', () => {
    expect(findUniqueBuilds('  ', [uses('Headhunter', 'equipped')])).toEqual([]);
    expect(findUniqueBuilds('Headhunter', [build('a/b', [])])).toEqual([]);
  });
});
