import { describe, expect, it } from 'vitest';
import { affixMatchesLine, listingModMatchesAffix, statNamesLine } from './matching';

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
    ['Spirit', '+30 to Spirit', true],
    // a minion's line is not the player's
    ['Spirit', 'Minions have 10% increased Spirit Reservation', false],
    ['#% increased Skill Speed', '8% increased Attack Speed', true],
    ['Critical Hit Chance', '+12% to Critical Damage Bonus', false],
    ['Critical Hit Chance', '+3.5% to Critical Hit Chance', true],
    ['Item Rarity', '25% increased Rarity of Items found', true],
    // skill levels
    ['+# to Level of all Projectile Skills', '+3 to Level of all Projectile Skills', true],
    ['+# to Level of Spell Skills', '+2 to Level of all Minion Skills', false],
    // every level line of the game says "all": the kind of skill decides
    ['+# to Level of all Spell Skills', '+2 to Level of all Minion Skills', false],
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
    ['+38 to maximum Energy Shield', '#% increased Energy Shield', false],
    ['+38 to maximum Energy Shield', '+# to maximum Energy Shield', true],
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

// The game's own lines against build labels in the game's wording, read the same way by both matchers:
// [label, line, fit (affixMatchesLine), listing (listingModMatchesAffix)].
describe('what a line does decides, for both matchers', () => {
  it.each<[string, string, boolean, boolean]>([
    // who it applies to
    ['+# to maximum Life', 'Minions have 35% increased maximum Life', false, false],
    ['Minions have #% increased maximum Life', 'Minions have 35(30-40)% increased maximum Life', true, true],
    ['+#% to all Elemental Resistances', 'Minions have +15% to all Elemental Resistances', false, false],
    ['#% increased Attack Speed', 'Allies in your Presence have 8% increased Attack Speed', false, false],
    ['#% increased Attack Speed', 'Minions have 8% increased Attack and Cast Speed', false, false],
    ['Minions have #% increased Attack and Cast Speed', 'Minions have 8(6-8)% increased Attack and Cast Speed', true, true],
    // the kind of skill of a level line
    ['+# to Level of all Projectile Skills', '+3 to Level of all Minion Skills', false, false],
    ['+# to Level of all Melee Skills', '+2 to Level of all Projectile Skills', false, false],
    ['+# to Level of all Melee Skills', '+2(1-2) to Level of all Melee Skills', true, true],
    ['+# to Level of all Minion Skills', '+3 to Level of all Minion Skills', true, true],
    ['+# to Level of all Cold Spell Skills', '+3 to Level of all Spell Skills', true, true],
    ['+# to Level of all Cold Spell Skills', '+3 to Level of all Fire Spell Skills', false, false],
    ['+# to Level of all Spell Skills', '+3 to Level of all Cold Spell Skills', false, false],
    ['+# to Level of all Minion Skills', '+1 to Level of all Skills', true, true],
    // speeds
    ['#% increased Attack Speed', '12% increased Cast Speed', false, false],
    ['#% increased Cast Speed', '12(9-12)% increased Cast Speed', true, true],
    ['#% increased Attack Speed', '10% increased Movement Speed', false, false],
    ['#% increased Movement Speed', '12% increased Projectile Speed', false, false],
    // added, increased and extra damage
    ['#% increased Cold Damage', 'Adds 10 to 20 Cold Damage to Attacks', false, false],
    ['Adds # to # Cold Damage to Attacks', 'Adds 10(8-11) to 20(18-22) Cold Damage to Attacks', true, true],
    ['Adds # to # Physical Damage', 'Adds 4 to 9 Physical Damage to Attacks', true, true],
    ['#% increased Physical Damage', 'Adds 12 to 22 Physical Damage', false, false],
    ['#% increased Spell Damage', '40% increased Spell Physical Damage', false, false],
    ['Gain #% of Damage as Extra Fire Damage', 'Gain 12% of Damage as Extra Fire Damage', true, true],
    ['Gain #% of Damage as Extra Fire Damage', '30% increased Fire Damage', false, false],
    ['Gain #% of Damage as Extra Cold Damage', 'Gain 12% of Damage as Extra Fire Damage', false, false],
    // maximum life against leech, regeneration and recovery
    ['+# to maximum Life', 'Leeches 8% of Physical Damage as Life', false, false],
    ['+# to maximum Life', '+12 Life Regeneration per second', false, false],
    ['+# to maximum Life', 'Regenerate 2% of maximum Life per second', false, false],
    ['+# to maximum Life', '25% increased Life Recovery from Flasks', false, false],
    ['+# to maximum Life', '8% increased maximum Life', false, false],
    ['+# to maximum Life', '+1,250 to maximum Life', true, true],
    ['#% of Physical Attack Damage Leeched as Life', '7.5% of Physical Attack Damage Leeched as Life', true, true],
    ['#% of Physical Attack Damage Leeched as Life', '8% of Physical Attack Damage Leeched as Mana', false, false],
    ['+# to maximum Mana', '30% increased Mana Regeneration Rate', false, false],
    // resistances: maximum, dual lines, all-elemental, penetration
    ['+#% to Fire Resistance', '+1% to Maximum Fire Resistance', false, false],
    ['+#% to Fire Resistance', '+17% to Fire and Chaos Resistances', true, true],
    ['+#% to Chaos Resistance', '+17% to Fire and Chaos Resistances', true, true],
    ['+#% to Cold Resistance', '+12% to Fire and Cold Resistances', true, true],
    ['+#% to Lightning Resistance', '+12% to Fire and Cold Resistances', false, false],
    ['+#% to all Elemental Resistances', '+12% to Fire and Cold Resistances', false, false],
    ['+#% to Fire Resistance', '+14% to all Elemental Resistances', true, false],
    ['+#% to Lightning Resistance', 'Damage Penetrates 5% Lightning Resistance', false, false],
    ['+#% to Fire Resistance', '+12.5% to Fire Resistance', true, true],
    ['+#% to Fire Resistance', '-10% to Fire Resistance', true, true],
    // flat against increased defences, and the same defence kinds
    ['+# to Armour', '40% increased Armour', false, false],
    ['#% increased Armour', '+120 to Armour', false, false],
    ['#% increased Evasion and Energy Shield', '38% increased Evasion and Energy Shield', true, true],
    ['#% increased Energy Shield', '38% increased Evasion and Energy Shield', false, false],
    ['+# to Evasion Rating', '+40(35-45) to Evasion Rating (implicit)', true, true],
    // critical chance against critical damage; local and global wording of one stat
    ['#% increased Critical Hit Chance', '+3.5% to Critical Hit Chance', true, true],
    ['#% increased Critical Damage Bonus', '+1.5% to Critical Hit Chance', false, false],
    ['#% increased Critical Hit Chance for Spells', '40% increased Critical Hit Chance', true, true],
    // attributes
    ['+# to Strength', '+12 to Strength and Dexterity', true, true],
    ['+# to Intelligence', '+12 to Strength and Dexterity', false, false],
    // the advanced copy's annotations stay out of the reading
    ['+# to maximum Life', '+96(85-99) to maximum Life — Unscalable Value', true, true],
  ])('%j against %j: fit %s, listing %s', (label, line, fit, listing) => {
    expect(affixMatchesLine(label, line)).toBe(fit);
    expect(listingModMatchesAffix(line, label)).toBe(listing);
  });
});

describe('statNamesLine', () => {
  it.each<[string, string, boolean]>([
    ['+#% to all Elemental Resistances', '+14(11-15)% to all Elemental Resistances', true],
    // gives fire resistance, but is another stat
    ['+#% to Fire Resistance', '+14% to all Elemental Resistances', false],
    ['+#% to Fire Resistance', '+12% to Fire and Cold Resistances', false],
    ['#% increased Skill Speed', '8% increased Attack Speed', false],
    ['Minions have #% increased maximum Life', 'Minions have 35% increased maximum Life', true],
    ['+# to maximum Life', 'Minions have 35% increased maximum Life', false],
    ['Stun Threshold', '24% increased Stun Threshold', true],
  ])('%j names %j: %s', (label, line, result) => {
    expect(statNamesLine(label, line)).toBe(result);
  });
});
