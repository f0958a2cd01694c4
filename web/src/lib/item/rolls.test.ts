import { describe, expect, it } from 'vitest';
import { cleanModLine, extractRolls, normalizeStatText, rateModStrength } from './rolls';

describe('extractRolls', () => {
  it.each([
    ['45(50-40)', [{ rolled: 45, min: 40, max: 50, pct: 50 }]],
    ['10(10-10)', []],
    ['+12(10–20)% to Fire Resistance', [{ rolled: 12, min: 10, max: 20, pct: 20 }]],
    ['+32( 30 - 39 ) to maximum Life', [{ rolled: 32, min: 30, max: 39, pct: 22 }]],
    ['2.5(1.5-3.5)% of Physical Attack Damage Leeched as Life', [{ rolled: 2.5, min: 1.5, max: 3.5, pct: 50 }]],
    ['-12(-20--10)% to Chaos Resistance', [{ rolled: -12, min: -20, max: -10, pct: 80 }]],
    ['11(8-10)% increased Attack Speed', [{ rolled: 11, min: 8, max: 10, pct: 100 }]],
    ['7(8-10)% increased Attack Speed', [{ rolled: 7, min: 8, max: 10, pct: 0 }]],
    ['+45 to maximum Life', []],
    ['Adds (8-12) Fire Damage', []],
    ['+1,043(1,000-1,100) to Armour', [{ rolled: 1043, min: 1000, max: 1100, pct: 43 }]],
    [
      'Adds 12(10-14) to 1,043(980-1,120) Lightning Damage',
      [
        { rolled: 12, min: 10, max: 14, pct: 50 },
        { rolled: 1043, min: 980, max: 1120, pct: 45 },
      ],
    ],
    // No roll starts inside a grouped number.
    ['1,0435(1-2) x', []],
  ])('%j', (line, rolls) => {
    expect(extractRolls(line)).toEqual(rolls);
  });

  it('reads two rolls on one line', () => {
    expect(extractRolls('Adds 10(8-12) to 20(18-24) Fire Damage').map((r) => r.pct)).toEqual([50, 33]);
  });
});

describe('cleanModLine', () => {
  it.each([
    ['+45(40-50) to maximum Life', '+45 to maximum Life'],
    ['+12% to Fire Resistance (implicit)', '+12% to Fire Resistance'],
    ['Adds 10(8-12) to 20(18–24) Fire Damage', 'Adds 10 to 20 Fire Damage'],
    ['+12(10-15)% to Cold Resistance (RUNE)', '+12% to Cold Resistance'],
    ['  +5   to   Strength (augmented)  ', '+5 to Strength'],
    ['+10% to Lightning Resistance (enchant)', '+10% to Lightning Resistance'],
    ['+1,043(1,000-1,100) to Armour', '+1,043 to Armour'],
    ['Allocates Primal Rage — Unscalable Value', 'Allocates Primal Rage'],
    ['Players have -12(-15--10)% to all maximum Resistances — Unscalable Value', 'Players have -12% to all maximum Resistances'],
    ['Monsters have 40% increased Armour – Unscalable Value', 'Monsters have 40% increased Armour'],
    // a hyphen inside the line is the line's own
    ['Knockback-Free Value', 'Knockback-Free Value'],
  ])('%j → %j', (line, clean) => {
    expect(cleanModLine(line)).toBe(clean);
  });
});

describe('rateModStrength', () => {
  it.each<[string, boolean, number, number]>([
    ['Adds 10(8-12) to 20(18-24) Fire Damage', false, 15, 0.42],
    ['Adds 20 to 40 Physical Damage', false, 30, 0.72],
    ['+2 to Level of all Spell Skills', false, 2, 1],
    ['+1 to Level of all Minion Skills', false, 1, 0.68],
    ['+40 to maximum Life', false, 40, 0.42],
    ['+60 to maximum Life', false, 60, 0.75],
    ['+96(85-99) to maximum Life', false, 96, 1],
    ['8% increased maximum Life', false, 8, 0.78],
    ['13% increased Attack Speed', true, 13, 1],
    ['13% increased Attack Speed', false, 13, 0.78],
    ['2% increased Cast Speed', true, 2, 0.78],
    ['5% increased Attack Speed', false, 5, 0.5],
    ['30% increased Movement Speed', false, 30, 1],
    ['25% increased Movement Speed', false, 25, 0.78],
    ['+40 to Spirit', false, 40, 1],
    ['+1 Charm Slot', false, 1, 0.82],
    ['+14% to all Elemental Resistances', false, 14, 1],
    ['+9% to all Elemental Resistances', false, 9, 0.78],
    ['+12% to Chaos Resistance', false, 12, 0.78],
    ['+34% to Fire Resistance', false, 34, 1],
    ['+19% to Lightning Resistance', false, 19, 0.75],
    ['+10% to Cold Resistance', false, 10, 0.42],
    ['25% increased Rarity of Items found', false, 25, 1],
    ['160% increased Physical Damage', false, 160, 1],
    ['120% increased Physical Damage', false, 120, 0.72],
    ['14% increased Critical Damage Bonus', true, 14, 1],
    ['10% increased Critical Hit Chance', true, 10, 0.8],
    ['+3.5% to Critical Hit Chance', false, 3.5, 0.82],
    ['+40% of Armour also applies to Elemental Damage', false, 40, 1],
    ['88(83-100)% increased Energy Shield', false, 88, 0.72],
    ['+100 to Armour', false, 100, 0.78],
    ['Bow Attacks fire an additional Arrow', false, 0, 0.85],
    ['Adds 1 to 1,043(980-1,120) Lightning Damage', false, 522, 1],
    ['+1,204 to Armour', false, 1204, 0.78],
  ])('%j (jewel %s): value %d, factor %d', (line, jewel, value, factor) => {
    expect(rateModStrength(line, jewel)).toEqual({ value, factor });
  });

  it('ignores digit runs too long to be numbers', () => {
    expect(rateModStrength(`+${'9'.repeat(400)} to Strength`)).toEqual({ value: 0, factor: 0.85 });
  });
});

describe('normalizeStatText', () => {
  it.each([
    ['+#% to all Elemental Resistances', 'elemental resistances'],
    ['+45 to maximum Life', 'life'],
    ['Adds # to # Physical Damage', 'adds physical damage'],
    ['#% increased Chance to Block: (Shields)', 'block shields'],
    ['  ', ''],
  ])('%j → %j', (text, form) => {
    expect(normalizeStatText(text)).toBe(form);
  });
});
