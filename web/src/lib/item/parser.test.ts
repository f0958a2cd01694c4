import { describe, expect, it } from 'vitest';
import { inferSlot, parseItemText, sumDamageRanges, weaponFamilyOf } from './parser';
import { itemText, itemTexts } from './__fixtures__';
import type { ParsedItem } from './types';

const parse = (text: string): ParsedItem => {
  const item = parseItemText(text);
  if (!item) throw new Error('text did not parse');
  return item;
};

describe('parseItemText on the fixture set', () => {
  const cases: [name: string, expected: Partial<ParsedItem>][] = [
    [
      'rare-ring-advanced',
      {
        itemClass: 'Rings',
        rarity: 'Rare',
        titleName: 'Dusk Spiral',
        baseName: 'Sapphire Ring',
        displayName: 'Dusk Spiral · Sapphire Ring',
        itemLevel: 79,
        inferredSlot: 'ring',
        openPrefixes: 2,
        openSuffixes: 1,
        openAffixes: 3,
        rollQualityPct: 61,
      },
    ],
    ['rare-ring-plain', { inferredSlot: 'ring', openPrefixes: null, openSuffixes: null, openAffixes: 3, rollQualityPct: null }],
    [
      'rare-helmet-plain',
      { inferredSlot: 'helmet', quality: 8, socketCount: 1, hasSockets: true, openAffixes: 2, defenses: { armour: 198, evasion: 176, es: 0 } },
    ],
    [
      'rare-body-es-advanced',
      { inferredSlot: 'body', quality: 20, socketCount: 3, openPrefixes: 1, openSuffixes: 0, openAffixes: 1, defenses: { armour: 0, evasion: 0, es: 412 } },
    ],
    ['rare-boots-corrupted', { corrupted: true, openAffixes: 0, socketCount: 2, defenses: { armour: 0, evasion: 203, es: 0 } }],
    [
      'rare-crossbow-plain',
      { inferredSlot: 'weapon', weaponFamily: 'crossbow', weaponStats: { pdps: 214.5, edps: 45.4, totalDps: 259.9, q20TotalDps: 259.9 } },
    ],
    [
      'rare-bow-advanced',
      { weaponFamily: 'bow', weaponStats: { pdps: 139.8, edps: 104, totalDps: 243.8, q20TotalDps: 243.8 }, openPrefixes: 1, openSuffixes: 1 },
    ],
    ['rare-quarterstaff-advanced', { weaponFamily: 'quarterstaff', quality: 28, weaponStats: { pdps: 42, edps: 46.2, totalDps: 88.2, q20TotalDps: 88.2 } }],
    ['rare-sceptre-advanced', { inferredSlot: 'weapon', weaponFamily: 'sceptre', weaponStats: null }],
    ['rare-amulet-plain', { inferredSlot: 'amulet', itemLevel: 62, openAffixes: 2 }],
    ['magic-ring', { rarity: 'Magic', titleName: 'Stout Ruby Ring of the Penguin', baseName: 'Stout Ruby Ring of the Penguin', openAffixes: 0 }],
    ['normal-body', { rarity: 'Normal', baseName: "Expert Hexer's Robe", modLines: [], socketCount: 2, defenses: { armour: 0, evasion: 0, es: 153 } }],
    ['unidentified-gloves', { titleName: 'Riveted Mitts', modLines: [], openAffixes: 0, inferredSlot: 'gloves' }],
    ['jewel-rare-advanced', { inferredSlot: 'jewel', baseName: 'Emerald', openPrefixes: 1, openSuffixes: 0, openAffixes: 1 }],
    ['unique-belt-headhunter', { rarity: 'Unique', titleName: 'Headhunter', baseName: 'Heavy Belt', inferredSlot: 'belt', openAffixes: 0 }],
    ['currency-exalted', { itemClass: 'Stackable Currency', rarity: 'Currency', baseName: 'Exalted Orb', inferredSlot: '', itemLevel: null }],
    ['emotion-distilled-ire', { rarity: 'Currency', titleName: 'Distilled Ire', inferredSlot: '' }],
    ['waystone-t15', { baseName: 'Waystone (Tier 15)', inferredSlot: '', corrupted: true, openAffixes: 0 }],
  ];
  it.each(cases)('%s', (name, expected) => {
    expect(parse(itemText(name))).toMatchObject(expected);
  });

  it('reads every fixture, in both line-ending styles, to the same record', () => {
    for (const [name, text] of Object.entries(itemTexts)) {
      const item = parse(text);
      expect(
        item.parsedMods.map((m) => m.rawLine),
        name,
      ).toEqual(item.modLines);
      const crlf = parse(text.replace(/\n/g, '\r\n'));
      expect({ ...crlf, raw: '' }, name).toEqual({ ...item, raw: '' });
    }
  });
});

describe('modifier lines', () => {
  it('gives implicit, rune, enchant and explicit kinds from markers in the plain form', () => {
    const kinds = (name: string) => parse(itemText(name)).parsedMods.map((m) => m.kind);
    expect(kinds('rare-helmet-plain')).toEqual(['rune', 'explicit', 'explicit', 'explicit', 'explicit']);
    expect(kinds('rare-boots-corrupted')).toEqual(['enchant', 'explicit', 'explicit', 'explicit', 'explicit']);
    expect(kinds('rare-ring-plain')[0]).toBe('implicit');
  });

  it('takes kind, affix type and tier from the annotation, sharing them over a two-line modifier', () => {
    const mods = parse(itemText('rare-body-es-advanced')).parsedMods;
    const hybrid = mods.filter((m) => m.tier === 2 && m.affixType === 'P').map((m) => m.cleanLine);
    expect(hybrid).toEqual(['+38 to maximum Energy Shield', '+27 to maximum Life']);
    expect(mods[0]).toMatchObject({ kind: 'rune', affixType: null, tier: null });
    expect(mods.find((m) => m.rawLine.startsWith('+33'))).toMatchObject({ affixType: 'S', tier: 3, rollPct: 50 });
  });

  it('keeps property lines and "{" annotations out of the modifier lines', () => {
    const item = parse(itemText('rare-bow-advanced'));
    expect(item.modLines.some((l) => l.startsWith('{') || l.startsWith('Physical Damage:'))).toBe(false);
    expect(item.parsedMods[0]).toMatchObject({ kind: 'implicit', rawLine: 'Bow Attacks fire an additional Arrow (implicit)' });
  });

  it('turns property lines the game adds to waystones into modifier lines', () => {
    expect(parse(itemText('waystone-t15')).modLines.slice(0, 2)).toEqual(['Item Quantity: +38% (augmented)', 'Item Rarity: +21% (augmented)']);
  });

  it("drops a unique's flavour text only in the last section", () => {
    expect(parse(itemText('unique-belt-headhunter')).modLines.at(-1)).toBe('When you kill a Rare monster, you gain its Modifiers for 60 seconds');
    expect(parse(itemText('unique-amulet-advanced')).modLines).toHaveLength(3);
    // A "Corrupted" section after the flavour does not shield it.
    expect(parse(itemText('unique-body-corrupted')).modLines).toEqual(['+487 to maximum Life', '23% increased Fire Damage']);
    // A separator at the very end leaves an empty section; the flavour above it is still last.
    expect(parse(`${itemText('unique-amulet-advanced').trimEnd()}\n--------\n`).modLines).toHaveLength(3);
  });

  it.each([
    // after the unique's modifiers a last section without a figure is flavour, whatever its words
    ['Sparkling stars above', '+10 to Strength', false],
    ['Stars grant life to all', '+10 to Strength', false],
    ['Nothing remains when all is lost', '+10 to Strength', false],
    ['A sky of 1000 stars', '+10 to Strength', true],
    // after implicits only, a line is kept by a modifier word
    ['Stars grant life to all', '+10 to Strength (implicit)', true],
    ['Nothing remains when all is lost', '+10 to Strength (implicit)', true],
    ['Sparkling stars above', '+10 to Strength (implicit)', false],
    ['Unwhenever the moment', '+10 to Strength (implicit)', false],
  ])('flavour candidate %j after %j kept: %s', (line, before, kept) => {
    const text = `Item Class: Rings\nRarity: Unique\nSeed\nGold Ring\n--------\n${before}\n--------\n${line}`;
    expect(parse(text).modLines.includes(line)).toBe(kept);
  });

  it.each([
    ['unique-jewel-flavour-plain', ['Minions have 20% increased maximum Life', '12% increased Spirit']],
    ['unique-jewel-flavour-advanced', ['Minions have 20(15-20)% increased maximum Life', '12(10-15)% increased Spirit']],
    ['wombgift-plain', []],
    ['rune-greater-iron', ['Martial Weapon: 18% increased Physical Damage']],
    ['emotion-distilled-ire', []],
  ])('%s: flavour, requirements and descriptions are no modifiers', (name, modLines) => {
    expect(parse(itemText(name)).modLines).toEqual(modLines);
  });

  it('clears the annotation at a property line and skips lines under 4 characters', () => {
    const text = [
      'Item Class: Rings',
      'Rarity: Rare',
      'Gem Loop',
      'Ruby Ring',
      '--------',
      '{ Prefix Modifier "Hale" (Tier: 7) — Life }',
      '+12(10-19) to maximum Life',
      'Note: ~price 1 exalted',
      '+9% to Fire Resistance (rune)',
      'abc',
    ].join('\n');
    const mods = parse(text).parsedMods;
    expect(mods.map((m) => [m.affixType, m.tier])).toEqual([
      ['P', 7],
      [null, null],
    ]);
  });

  it('reads tier numbers in any case and spacing, and unknown annotations as explicit', () => {
    const text = 'Rarity: Rare\nX\n--------\n{ prefix modifier TIER :4 }\n+1 to Strength\n{ Crafted Modifier }\n+2 to Dexterity';
    expect(parse(text).parsedMods.map((m) => [m.kind, m.affixType, m.tier])).toEqual([
      ['explicit', 'P', 4],
      ['explicit', null, null],
    ]);
  });
});

describe('lines that are not modifiers', () => {
  it.each<[name: string, modLines: string[]]>([
    ['unique-gloves-corrupted-note', ['81% increased Armour', '+64 to maximum Life', 'Adds 8 to 12 Physical Damage to Attacks']],
    ['unique-helmet-advanced-corrupted', ['+32(30-50) to Evasion Rating', '10% increased Rarity of Items found', '+33(30-40)% to all Elemental Resistances']],
    ['rare-boots-fractured', ['30% increased Movement Speed', '+79 to maximum Life', '+35% to Fire Resistance', '+22% to Cold Resistance']],
    ['magic-flask-life', ['34% increased Amount Recovered', 'Gains 0.18 Charges per Second']],
    ['magic-charm-stone', ['28% increased Duration', '+30 to maximum Charges']],
    [
      'jewel-rare-full-plain',
      [
        'Notable Passive Skills in Radius also grant 11% increased Spell Damage',
        'Notable Passive Skills in Radius also grant 4% increased Cast Speed',
        'Notable Passive Skills in Radius also grant +8% to Cold Resistance',
      ],
    ],
    ['rare-mace-unusable', ['+94 to maximum Life', '+31% to Fire Resistance', '+16 to Strength']],
    ['trial-barya', []],
    ['rune-greater-iron', ['Martial Weapon: 18% increased Physical Damage']],
  ])('%s', (name, modLines) => {
    expect(parse(itemText(name)).modLines).toEqual(modLines);
  });

  it('counts the open affixes without the marker lines', () => {
    expect(parse(itemText('rare-boots-fractured')).openAffixes).toBe(2);
  });

  it('reads the names under the unusable-item warning', () => {
    expect(parse(itemText('rare-mace-unusable'))).toMatchObject({
      titleName: 'Brood Mallet',
      baseName: 'Karui Maul',
      displayName: 'Brood Mallet · Karui Maul',
      weaponFamily: 'mace',
      weaponStats: { pdps: 85.3, edps: 0, totalDps: 85.3, q20TotalDps: 102.3 },
      openAffixes: 3,
    });
    // Names in the header and the warning in a section of its own.
    const item = parse('Item Class: Rings\nRarity: Magic\nRuby Ring\n--------\nYou cannot use this item. Its stats will be ignored\n--------\n+10 to Strength');
    expect([item.baseName, item.modLines]).toEqual(['Ruby Ring', ['+10 to Strength']]);
  });

  const plainRare = (line: string) =>
    parse(['Item Class: Rings', 'Rarity: Rare', 'A', 'Ruby Ring', '--------', 'Item Level: 80', '--------', '+10 to Strength', line].join('\n')).modLines;
  it.each([
    'Victorious',
    'Fractured Item',
    'Radius: Medium',
    'Number of Trials: 3',
    'Requires 121 Int',
    'Requires 89 Str, 89 Dex',
    'Requires Level 40',
    'Right Click to remove from the Socket.',
    'right click to drink',
    'Can be used in a Map Device, allowing you to enter a Map.',
    'Take this item to the Relic Altar to begin.',
    'Place into an empty Rune Socket to apply its effect.',
    'You cannot use this item. Its stats will be ignored',
  ])('%j is no modifier', (line) => {
    expect(plainRare(line)).toEqual(['+10 to Strength']);
  });

  it.each(['Requires a Charm Slot to be used', 'Lasts forever', '25% increased Charges gained'])('%j stays a modifier', (line) => {
    expect(plainRare(line)).toEqual(['+10 to Strength', line]);
  });

  it('takes in the advanced form only lines under an annotation or with a marker', () => {
    const text = [
      'Item Class: Rings',
      'Rarity: Rare',
      'A',
      'Ruby Ring',
      '--------',
      'Item Level: 80',
      '--------',
      '+12% to Cold Resistance (rune)',
      'A line the game never annotates',
      '--------',
      '{ Prefix Modifier "Hale" (Tier: 7) — Life }',
      '+12(10-19) to maximum Life',
      '--------',
      'Tiny words of a ring',
    ].join('\n');
    expect(parse(text).modLines).toEqual(['+12% to Cold Resistance (rune)', '+12(10-19) to maximum Life']);
  });

  describe('flavour of an item that is not unique', () => {
    const item = (rarity: string, itemClass: string, sections: string[][]) =>
      parse([`Item Class: ${itemClass}`, `Rarity: ${rarity}`, 'A', 'Base', ...sections.flatMap((sec) => ['--------', ...sec])].join('\n'));
    const flavour = ['The road bends, the traveller stays', 'and the stones remember'];
    it.each<[what: string, rarity: string, itemClass: string, sections: string[][], modLines: string[]]>([
      ['after its modifiers', 'Rare', 'Rings', [['+10 to Strength'], flavour], ['+10 to Strength']],
      [
        'before its usage text',
        'Magic',
        'Tablet',
        [['+10% increased Quantity of Items'], flavour, ['Can be used in a Map Device.']],
        ['+10% increased Quantity of Items'],
      ],
      ['of a normal item', 'Normal', 'Trial Coins', [['Item Level: 70'], flavour], []],
      // Kept: an item's only modifier section, a waystone's modifiers. A currency's description is none.
      ['only section', 'Magic', 'Quivers', [['Projectiles Pierce an additional Target']], ['Projectiles Pierce an additional Target']],
      [
        'waystone',
        'Rare',
        'Waystones',
        [['+10% increased Pack Size'], ['Players are Cursed with Temporal Chains']],
        ['+10% increased Pack Size', 'Players are Cursed with Temporal Chains'],
      ],
      ['currency', 'Currency', 'Stackable Currency', [['Stack Size: 1/20'], ['Augments a Rare item with a new random modifier']], []],
      ["a currency-like item's requirement", 'Normal', 'Wombgifts', [['Requires 108 Hiveblood'], ['Can grow into a Belt on the Genesis Tree']], []],
      [
        'a section with one modifier word',
        'Rare',
        'Rings',
        [['+10 to Strength'], ['Sparks of life', 'and ash']],
        ['+10 to Strength', 'Sparks of life', 'and ash'],
      ],
    ])('%s', (_what, rarity, itemClass, sections, modLines) => {
      expect(item(rarity, itemClass, sections).modLines).toEqual(modLines);
    });
  });
});

describe('unrevealed desecrated modifiers and enhancements', () => {
  const item = parse(itemText('rare-helmet-desecrated-advanced'));
  it('reads the desecrated line as a prefix and the enhancement as an enchant', () => {
    expect(item.parsedMods.map((m) => [m.rawLine, m.kind, m.affixType])).toEqual([
      ['Allocates Sturdy Metal', 'enchant', null],
      ['84(83-100)% increased Energy Shield', 'explicit', 'P'],
      ['+72(70-84) to maximum Life', 'explicit', 'P'],
      ['Desecrated Prefix', 'explicit', 'P'],
      ['+38(36-40)% to Fire Resistance', 'explicit', 'S'],
    ]);
    expect(item).toMatchObject({ openPrefixes: 0, openSuffixes: 2, openAffixes: 2 });
  });

  it('keeps a "Desecrated" line under no prefix or suffix out of the modifiers', () => {
    const text =
      'Item Class: Rings\nRarity: Rare\nA\nRuby Ring\n--------\n{ Suffix Modifier }\n+10 to Strength\n--------\nDesecrated\n--------\n{ Implicit Modifier }\nDesecrated Prefix';
    expect(parse(text).modLines).toEqual(['+10 to Strength']);
  });
});

describe('header and acceptance', () => {
  it.each(['', '   \n\t ', 'just some chat text', 'Item class: lower case key'])('rejects %j', (text) => {
    expect(parseItemText(text)).toBeNull();
  });

  it('accepts "Rarity:" anywhere in a line and defaults the rarity to Rare', () => {
    expect(parseItemText('whatever Rarity: somewhere')).not.toBeNull();
    const item = parse('Item Class: Rings\nMy Ring');
    expect(item).toMatchObject({ rarity: 'Rare', titleName: 'My Ring', inferredSlot: 'ring' });
  });

  it('reads a text without separators as header only', () => {
    const item = parse('Item Class: Belts\nRarity: Rare\nCord Cinch\nHeavy Belt\n+40 to maximum Life');
    expect(item.modLines).toEqual([]);
    expect(item.titleName).toBe('Cord Cinch');
    expect(item.baseName).toBe('+40 to maximum Life');
  });

  it('names an item without name lines "Pasted PoE2 Item"', () => {
    expect(parse('Rarity: Rare\n--------\nItem Level: 3')).toMatchObject({ displayName: 'Pasted PoE2 Item', titleName: '', baseName: '' });
  });

  it.each([
    ['Sockets: S S R', 3],
    ['Sockets: ', 1],
    ['Sockets: s s', 1],
    ['Sockets: S-W-G-B', 4],
  ])('%j gives %i sockets', (line, count) => {
    expect(parse(`Rarity: Rare\nX\n--------\n${line}`).socketCount).toBe(count);
  });

  it('falls back to the base name for the slot when there is no item class', () => {
    expect(parse('Rarity: Rare\nGrim Loop\nEmerald Ring').inferredSlot).toBe('ring');
    expect(parse('Item Class: Stackable Currency\nRarity: Currency\nGold Ring').inferredSlot).toBe('');
  });
});

describe('open affixes', () => {
  const rare = (lines: string[], extra = '') => parse(['Item Class: Rings', 'Rarity: Rare', 'A', 'Ruby Ring', '--------', ...lines, extra].join('\n'));
  const plain = (n: number) => Array.from({ length: n }, (_, i) => `+${i + 10} to Strength`);

  it.each([
    [0, 0],
    [1, 5],
    [4, 2],
    [5, 1],
    [6, 0],
  ])('plain form with %i explicit lines: %i open', (n, open) => {
    expect(rare(plain(n))).toMatchObject({ openAffixes: open, openPrefixes: null, openSuffixes: null });
  });

  it('does not count implicit, rune, enchant or augmented lines', () => {
    expect(rare([...plain(4), '+5% to Fire Resistance (implicit)', '+5 to Dexterity (augmented)']).openAffixes).toBe(2);
  });

  const annotated = [
    '{ Prefix Modifier "A" (Tier: 1) }',
    '+10 to Strength',
    '{ Prefix Modifier "B" (Tier: 1) }',
    '+11 to Dexterity',
    '{ Suffix Modifier "C" (Tier: 1) }',
    '+12% to Fire Resistance',
    '{ Suffix Modifier "D" (Tier: 1) }',
    '+12% to Cold Resistance',
    '{ Suffix Modifier "E" (Tier: 1) }',
    '+12% to Lightning Resistance',
  ];
  it('advanced form: 2 prefixes and 3 suffixes leave one prefix open; corrupted, none', () => {
    expect(rare(annotated)).toMatchObject({ openPrefixes: 1, openSuffixes: 0, openAffixes: 1 });
    expect(rare(annotated, '--------\nCorrupted')).toMatchObject({ openPrefixes: null, openSuffixes: null, openAffixes: 0 });
  });

  it('magic and unique items have no open affixes', () => {
    expect(parse(itemText('magic-ring')).openAffixes).toBe(0);
    expect(parse(itemText('unique-belt-headhunter')).openAffixes).toBe(0);
  });
});

describe('numbers with thousands separators', () => {
  // 414-1,043 at 2.07 attacks per second: about 1,508 DPS, not the 430 of reading "414-1".
  const dps = { pdps: 1508, edps: 0, totalDps: 1508, q20TotalDps: 1508 };
  it.each(['rare-crossbow-thousands-plain', 'rare-crossbow-thousands-advanced'])('%s reads the damage as one range', (name) => {
    expect(parse(itemText(name)).weaponStats).toEqual(dps);
  });

  it('reads grouped property figures as one number', () => {
    const item = parse(
      'Item Class: Body Armours\nRarity: Rare\nX\nGlorious Plate\n--------\nArmour: 1,148 (augmented)\nEvasion Rating: 2,004\nEnergy Shield: 1,012',
    );
    expect(item.defenses).toEqual({ armour: 1148, evasion: 2004, es: 1012 });
  });

  it.each([
    ['Physical Damage: 414-1,043', [414, 1043]],
    ['Physical Damage: 1,204 - 2,311 (augmented)', [1204, 2311]],
    ['Elemental Damage: 10-20 (augmented), 5-1,100 (augmented)', [15, 1120]],
    // A comma not followed by exactly three digits is no thousands separator.
    ['Physical Damage: 10-20,5', [10, 20]],
    ['Physical Damage: 10-1,0000', [10, 1]],
  ])('sumDamageRanges(%j)', (line, sums) => {
    expect(sumDamageRanges(line)).toEqual(sums);
  });
});

describe('open affixes on items that take fewer affixes', () => {
  it.each<[name: string, prefixes: number | null, suffixes: number | null, open: number]>([
    // Full sides under "-1 Prefix/Suffix Modifier allowed" implicits: nothing open.
    ['rare-amulet-limited-plain', null, null, 0],
    ['rare-amulet-limited-advanced', 0, 0, 0],
    // Rare jewels take two prefixes and two suffixes.
    ['jewel-rare-full-plain', null, null, 1],
    ['jewel-rare-advanced', 1, 0, 1],
  ])('%s: %s prefixes, %s suffixes, %i open', (name, openPrefixes, openSuffixes, openAffixes) => {
    expect(parse(itemText(name))).toMatchObject({ openPrefixes, openSuffixes, openAffixes });
  });

  const amulet = (implicits: string[], explicits: string[]) =>
    parse(['Item Class: Amulets', 'Rarity: Rare', 'A', 'Jade Amulet', '--------', ...implicits, '--------', ...explicits].join('\n'));
  const annotated = (side: 'Prefix' | 'Suffix', n: number) =>
    Array.from({ length: n }, (_, i) => [`{ ${side} Modifier "M${i}" (Tier: 1) }`, `+${i + 10} to Strength`]).flat();

  it.each<[implicits: string[], explicits: string[], expected: Partial<ParsedItem>]>([
    [['-1 Prefix Modifier allowed (implicit)'], annotated('Prefix', 1), { openPrefixes: 1, openSuffixes: 3, openAffixes: 4 }],
    [['-1 Suffix Modifier allowed (implicit)'], annotated('Suffix', 2), { openPrefixes: 3, openSuffixes: 0, openAffixes: 3 }],
    [['-1 Prefix Modifier allowed (implicit)'], ['+1 to Strength', '+2 to Dexterity', '+3 to Intelligence'], { openAffixes: 2 }],
    // The limit line counts as no affix of its own.
    [['-1 Prefix Modifier allowed'], ['+1 to Strength'], { openAffixes: 4 }],
    [['-3 Prefix Modifiers allowed (implicit)', '-1 Prefix Modifier allowed (implicit)'], annotated('Prefix', 1), { openPrefixes: 0, openAffixes: 3 }],
  ])('%j over %j', (implicits, explicits, expected) => {
    expect(amulet(implicits, explicits)).toMatchObject(expected);
  });

  it('keeps a rare jewel with two and two closed', () => {
    const text = ['Item Class: Jewels', 'Rarity: Rare', 'B', 'Ruby', '--------', ...annotated('Prefix', 2), ...annotated('Suffix', 2)].join('\n');
    expect(parse(text)).toMatchObject({ openPrefixes: 0, openSuffixes: 0, openAffixes: 0 });
  });
});

describe('weapon stats', () => {
  const weapon = (quality: number, lines: string[]) =>
    parse(['Item Class: Quarterstaves', 'Rarity: Normal', 'Wrapped Quarterstaff', '--------', `Quality: +${quality}% (augmented)`, ...lines].join('\n'));

  it.each([
    [0, 45, 45, 54],
    [20, 45, 45, 45],
    [28, 45, 45, 45],
    [10, 45, 45, 49.1],
  ])('at %i%% quality, 20-40 at 1.5 aps: pDPS %d, total %d, q20 %d', (q, pdps, total, q20) => {
    expect(weapon(q, ['Physical Damage: 20-40', 'Attacks per Second: 1.50']).weaponStats).toEqual({
      pdps,
      edps: 0,
      totalDps: total,
      q20TotalDps: q20,
    });
  });

  it('adds every elemental line into eDPS and chaos into the total', () => {
    const stats = weapon(0, ['Fire Damage: 10-20', 'Cold Damage: 5 - 15', 'Chaos Damage: 2-4', 'Attacks per Second: 1.2']).weaponStats!;
    expect(stats.edps).toBe(30);
    expect(stats.totalDps).toBe(33.6);
    expect(stats.pdps).toBe(0);
  });

  it('sums several ranges on one elemental line', () => {
    expect(weapon(0, ['Elemental Damage: 10-20 (augmented), 5-15 (augmented)', 'Attacks per Second: 1.00']).weaponStats?.edps).toBe(25);
  });

  it.each([[['Attacks per Second: 1.50']], [['Physical Damage: 20-40']], [['Physical Damage: 0-0', 'Attacks per Second: 1.5']]])(
    'without both damage and speed there are no stats: %j',
    (lines) => {
      expect(weapon(0, lines).weaponStats).toBeNull();
    },
  );

  it('gives no stats to a non-weapon with damage lines', () => {
    expect(parse('Item Class: Rings\nRarity: Rare\nX\n--------\nPhysical Damage: 1-2\nAttacks per Second: 1').weaponStats).toBeNull();
  });
});

describe('classifiers', () => {
  it.each([
    ['Crossbows Siege Crossbow', 'crossbow'],
    ['Bows Gemini Bow', 'bow'],
    ['Quarterstaves', 'quarterstaff'],
    ['Expert Crackling Quarterstaff', 'quarterstaff'],
    ['Staves Ashen Staff', 'staff'],
    ['Sceptres', 'sceptre'],
    ['Wands Attuned Wand', 'wand'],
    ['Talismans', 'talisman'],
    ['Spears Hunting Spear', 'spear'],
    ['One Hand Maces', 'mace'],
    ['Daggers', 'dagger'],
    ['Claws', 'claw'],
    ['Two Hand Swords', 'sword'],
    ['One Hand Axes', 'axe'],
    ['Flails', 'flail'],
    ['Traps', 'trap'],
    ['Helmets', ''],
  ])('weaponFamilyOf(%j) = %j', (text, family) => {
    expect(weaponFamilyOf(text)).toBe(family);
  });

  it.each([
    ['Jewels', 'jewel'],
    ['Helmets', 'helmet'],
    ['Body Armours', 'body'],
    ['Gloves', 'gloves'],
    ['Boots', 'boots'],
    ['Amulets', 'amulet'],
    ['Rings', 'ring'],
    ['Belts', 'belt'],
    ['Shields', 'offhand'],
    ['Foci', 'offhand'],
    ['Quivers', 'offhand'],
    ['Bucklers', 'offhand'],
    ['Crossbows', 'weapon'],
    ['Waystones', ''],
    ['Stackable Currency', ''],
  ])('inferSlot(%j) = %j', (text, slot) => {
    expect(inferSlot(text)).toBe(slot);
  });

  it.each([
    ['Physical Damage: 20-40', [20, 40]],
    ['Elemental Damage: 10 - 20 (augmented), 5-100 (augmented)', [15, 120]],
    ['no ranges here', [0, 0]],
    ['Critical Hit Chance: 5.00%', [0, 0]],
  ])('sumDamageRanges(%j)', (line, sums) => {
    expect(sumDamageRanges(line)).toEqual(sums);
  });
});

describe('robustness', () => {
  const absurd = '9'.repeat(400);
  const inputs: [string, string][] = [
    ['binary noise', Array.from({ length: 4096 }, (_, i) => String.fromCharCode((i * 7919) % 65536)).join('')],
    ['noise with keys', 'Rarity: \u0000\uD800\n--------\n{{{{\n(((((\n' + '\uFFFF'.repeat(100)],
    [
      'absurd numbers',
      `Item Class: Bows\nRarity: Rare\nX\nLong Bow\n--------\nQuality: +${absurd}%\nPhysical Damage: ${absurd}-${absurd}\nAttacks per Second: ${absurd}.5\nItem Level: ${absurd}\nSockets: ${'S'.repeat(5000)}\n--------\n{ Prefix Modifier (Tier: ${absurd}) }\n+${absurd}(1-${absurd}) to maximum Life\n${absurd}(${absurd}-1)% increased Attack Speed`,
    ],
    ['only separators', 'Item Class:\n' + '--------\n'.repeat(2000)],
    ['one huge line', 'Rarity: Rare ' + '1('.repeat(200_000)],
    ['digit runs', 'Rarity: Rare\nX\n--------\n' + '1'.repeat(300_000) + '\n' + ' '.repeat(300_000) + 'a (rune)'],
  ];
  it.each(inputs)('%s: returns a record or null without throwing', (_name, text) => {
    const item = parseItemText(text);
    if (item) {
      expect(Number.isNaN(item.openAffixes)).toBe(false);
      for (const m of item.parsedMods) for (const r of m.rolls) expect(Number.isFinite(r.pct)).toBe(true);
    }
  });

  it('parses a 1 MB paste of repeated items', () => {
    const text = itemText('rare-body-es-advanced').repeat(Math.ceil(1_000_000 / itemText('rare-body-es-advanced').length));
    const item = parse(text);
    expect(item.modLines.length).toBeGreaterThan(1000);
  });

  it('leaves values unchanged when their number is unreadable', () => {
    const absurdItem = parse(inputs[2][1]);
    expect(absurdItem.itemLevel).toBeNull();
    expect(absurdItem.weaponStats).toBeNull();
    expect(absurdItem.socketCount).toBe(5000);
  });

  it('rejects what is not a string', () => {
    expect(parseItemText(undefined as unknown as string)).toBeNull();
    expect(parseItemText(42 as unknown as string)).toBeNull();
  });
});
