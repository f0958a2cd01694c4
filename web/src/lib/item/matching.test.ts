import { describe, expect, it } from 'vitest';
import { affixMatchesLine, listingModMatchesAffix } from './matching';

describe('affixMatchesLine', () => {
  it.each<[string, string, boolean]>([
    // any elemental resistance
    ['+#% to Fire, Cold or Lightning Resistance', '+30% to Cold Resistance', true],
    ['+#% to Fire, Cold or Lightning Resistance', '+23% to Chaos Resistance', false],
    // single resistances and the all-elemental line
    ['Fire Resistance', '+15% to all Elemental Resistances', true],
    ['Fire Resistance', '+30% to Fire Resistance', true],
    ['Fire Resistance', '+30% to Cold Resistance', false],
    ['+#% to Chaos Resistance', '+23(21-25)% to Chaos Resistance', true],
    ['+#% to all Elemental Resistances', '+30% to Fire Resistance', false],
    ['+#% to all Elemental Resistances', '+14% to all Elemental Resistances', true],
    ['Elemental Resistances', '+30% to Lightning Resistance', true],
    ['Elemental Resistances', '+20% to Chaos Resistance', false],
    // armour applying to elemental damage
    ['Armour applies to Elemental Damage', '+40% of Armour also applies to Elemental Damage', true],
    ['Armour applies to Elemental Damage', '+100 to Armour', false],
    ['Armour', '+40% of Armour also applies to Elemental Damage', false],
    // damage types
    ['Adds # to # Physical Damage', 'Adds 20 to 35 Fire Damage', false],
    ['Adds # to # Physical Damage', 'Adds 26(22-33) to 45(38-57) Physical Damage', true],
    ['#% increased Cold Damage', '+15% to all Elemental Resistances', false],
    // shared words
    ['+# to maximum Life', '+96(85-99) to maximum Life', true],
    ['#% increased Movement Speed', '30% increased Movement Speed', true],
    ['Spirit', 'Minions have 10% increased Spirit Reservation', true],
    ['#% increased Skill Speed', '8% increased Attack Speed', true],
    ['Critical Hit Chance', '+12% to Critical Damage Bonus', true],
    ['Item Rarity', '25% increased Rarity of Items found', true],
    // skill levels
    ['+# to Level of all Projectile Skills', '+3 to Level of all Projectile Skills', true],
    ['+# to Level of Spell Skills', '+2 to Level of all Minion Skills', false],
    // "all" is a kind word of its own, and every level line of the game says "all"
    ['+# to Level of all Spell Skills', '+2 to Level of all Minion Skills', true],
    // damage families
    ['Minion Damage', 'Minions deal 61% increased Damage', true],
    ['#% increased Attack Damage', '13(10-15)% increased Attack Damage', true],
    ['Spell Damage', '40% increased Spell Damage', true],
    // defences: percentage against flat, same kinds
    ['% increased Armour', '+100 to Armour', false],
    ['% increased Armour and Evasion', '40% increased Armour and Evasion', true],
    ['% increased Armour and Evasion', '40% increased Armour', false],
    ['+# to maximum Energy Shield', '+38(33-39) to maximum Energy Shield', true],
    ['+# to maximum Energy Shield', '88% increased Energy Shield', false],
    ['+# to Evasion Rating', '+120 to Armour', false],
    ['Energy Shield Recharge', '30% faster start of Energy Shield Recharge', true],
    // attributes
    ['+# to Intelligence', '+24(21-24) to Intelligence', true],
    ['Attributes', '+16 to Strength', true],
    ['+# to Strength', '+16 to Dexterity', false],
    // word overlap
    ['Stun Threshold', '24% increased Stun Threshold', true],
    ['Thorns damage', '+12 to Thorns damage', true],
    ['Damage', 'Adds 1 to 3 Lightning Damage', false],
    ['Projectile Speed Bonus', '20% increased Projectile Speed', true],
    ['Life Leech', '8% of Physical Attack Damage Leeched as Life', true],
    ['Freeze Buildup Chance', '20% increased Freeze Buildup', true],
    ['Freeze Buildup Chance', '20% increased Flammability Magnitude', false],
  ])('%j against %j: %s', (label, line, result) => {
    expect(affixMatchesLine(label, line)).toBe(result);
  });
});

describe('listingModMatchesAffix', () => {
  it.each<[string, string, boolean]>([
    ['+12% to all Elemental Resistances', 'Fire Resistance', false],
    ['+12% to all Elemental Resistances', '+#% to all Elemental Resistances', true],
    ['+30% to Fire Resistance', 'Fire Resistance', true],
    ['+20% to Chaos Resistance', '+#% to Chaos Resistance', true],
    ['+96 to maximum Life', '+# to maximum Life', true],
    ['8% increased maximum Life', '+# to maximum Life', false],
    ['+38 to maximum Energy Shield', '#% increased Energy Shield', true],
    ['+30 to Spirit', 'Spirit', true],
    ['Minions have +30% increased Spirit', 'Spirit', false],
    // a minion label against minion and own lines
    ['Minions have 30% increased maximum Life', 'Minions have #% increased maximum Life', true],
    ['+80 to maximum Life', 'Minions have #% increased maximum Life', false],
    ['Minions deal 25% increased Damage', 'Minions have #% increased maximum Life', false],
    ['Minions have 20% increased maximum Life', '+# to maximum Life', false],
    ['25% increased Rarity of Items found', 'Item Rarity', true],
    ['+3 to Level of all Projectile Skills', '+# to Level of all Projectile Skills', true],
    ['+2 to Level of all Spell Skills', '+Skill levels', true],
    ['+3.5% to Critical Hit Chance', 'Crit Chance', true],
    ['+25% to Critical Damage Bonus', 'Critical Damage Bonus', true],
    ['120% increased Physical Damage', '#% increased Physical Damage', true],
    ['Adds 20 to 35 Physical Damage', 'Adds # to # Physical Damage', true],
    ['120% increased Physical Damage', 'Adds # to # Physical Damage', false],
    ['8% of Physical Attack Damage Leeched as Life', 'Life Leech', true],
    ['+16 to all Attributes', '+# to Dexterity', true],
    ['+16 to Strength', '+# to Dexterity', false],
    ['30% increased Mana Regeneration Rate', 'Mana Regeneration Rate', true],
    ['24% increased Stun Threshold', 'Stun Threshold', true],
    ['24% increased Stun Threshold', 'Stun Buildup Threshold', false],
    ['24% increased Stun Threshold', 'Threshold', false],
  ])('%j against %j: %s', (listing, label, result) => {
    expect(listingModMatchesAffix(listing, label)).toBe(result);
  });
});
