import { describe, expect, it } from 'vitest';
import { buildWarningMatches, checkWaystone, flagBadge, isWaystone, noFlagsText, waystoneChips } from './waystone';
import { parseItemText } from './parser';
import { itemText } from './__fixtures__';
import { build } from './__fixtures__/builds';
import type { BuildPreset, WaystoneWarning } from '../documents';
import type { ParsedItem } from './types';

const HEAD = ['Item Class: Waystones', 'Rarity: Rare', 'Dread Path', 'Waystone (Tier 15)', '--------'];
const FIGURES = ['Waystone Tier: 15', 'Waystone Drop Chance: +145%', 'Item Rarity: +55%', 'Monster Pack Size: +22%', 'Revives Available: 2'];
const DREAD_MODS = ['Monsters Cannot Be Leeched From', 'Players are Cursed with Elemental Weakness', 'Monsters gain 28% of Damage as Extra Chaos Damage'];

function waystone(figures: string[], mods: string[], head = HEAD): ParsedItem {
  const item = parseItemText([...head, ...figures, '--------', ...mods].join('\n'));
  if (!item) throw new Error('fixture does not parse');
  return item;
}

const withWarnings = (warnings: unknown[]): BuildPreset =>
  build('ranger/deadeye', [], { title: 'Lightning Arrow Deadeye', waystone_warnings: warnings as WaystoneWarning[] });
const dread = waystone(FIGURES, DREAD_MODS);

describe('checkWaystone on the tier-15 example', () => {
  it('flags by severity, reads the five figures and grades it high risk without build warnings', () => {
    const check = checkWaystone(dread, withWarnings([]))!;
    expect(check).toMatchObject({ tier: 15, waystoneDropPct: 145, itemRarityPct: 55, packSizePct: 22, revives: 2, verdict: 'HIGH RISK' });
    expect(check.flags.map((f) => [f.label, f.severity, f.fromBuild])).toEqual([
      ['No Leech', 'high', false],
      ['Extra Chaos Damage', 'high', false],
      ['Elemental Weakness Curse', 'caution', false],
    ]);
    expect(check.grade).toEqual({
      letter: 'C',
      numeric: 48,
      headline: 'High Risk Waystone',
      estimate: '2 Hazards',
      reasons: ['Tier 15', '+145% Waystone', '+55% Rarity'],
      tone: 'low',
    });
    expect(waystoneChips(check).map((c) => c.text)).toEqual(['Tier 15', '+145% Waystone', '+55% Rarity', '+22% Pack Size', '2 Revives']);
  });

  it('a build warning on leech bricks it and leads the flags', () => {
    const active = withWarnings([{ mod: 'Monsters cannot be Leeched from', severity: 'Brick', why: 'Leech is the build.' }]);
    const check = checkWaystone(dread, active)!;
    expect(check.flags[0]).toEqual({
      modLine: 'Monsters Cannot Be Leeched From',
      severity: 'brick',
      label: 'Monsters cannot be Leeched from',
      why: 'Leech is the build.',
      fromBuild: true,
    });
    expect(flagBadge(check.flags[0])).toBe('brick · Build');
    expect(check.verdict).toBe('BRICK');
    expect(check.grade).toMatchObject({
      letter: 'D',
      numeric: 18,
      estimate: 'Do Not Run',
      reasons: ['Build Brick Mod', 'Tier 15', '+145% Waystone'],
      tone: 'trash',
    });
  });

  it('a line a build warning matches is never tried against the table, even as a caution', () => {
    const active = withWarnings([{ mod: 'Monsters gain #% of Damage as Extra Chaos Damage', severity: 'caution', why: 'w' }]);
    const check = checkWaystone(dread, active)!;
    const chaos = check.flags.find((f) => f.modLine.includes('Chaos'))!;
    expect(chaos).toMatchObject({ severity: 'caution', fromBuild: true });
    expect(check.flags.map((f) => f.severity)).toEqual(['high', 'caution', 'caution']);
    expect(check.grade.estimate).toBe('1 Hazard');
  });

  it('re-checks against another build: same item, another verdict', () => {
    const brick = checkWaystone(dread, withWarnings([{ mod: 'Players are Cursed with Elemental Weakness', severity: 'brick', why: '' }]))!;
    const none = checkWaystone(dread, null)!;
    expect([brick.verdict, none.verdict]).toEqual(['BRICK', 'HIGH RISK']);
  });
});

describe('verdict and grade by flags and figures', () => {
  const caution = 'Players are Cursed with Temporal Chains';
  it.each<[string, string[], string[], string, string, number, string[], string[]?]>([
    ['no flags, juiced by drop chance at tier 14', ['Waystone Tier: 14', 'Waystone Drop Chance: +120%'], [], 'SAFE', 'S', 90, ['Tier 14', '+120% Waystone']],
    ['the same figures at tier 13', ['Waystone Tier: 13', 'Waystone Drop Chance: +120%'], [], 'SAFE', 'A', 80, ['Tier 13', '+120% Waystone']],
    ['drop chance just under the line', ['Waystone Tier: 16', 'Waystone Drop Chance: +119%'], [], 'SAFE', 'A', 80, ['Tier 16', '+119% Waystone']],
    ['juiced by rarity 60', ['Waystone Tier: 14', 'Item Rarity: +60%'], [], 'SAFE', 'S', 90, ['Tier 14', '+60% Rarity']],
    ['one caution flag stays safe', ['Waystone Tier: 10'], [caution], 'SAFE', 'A', 80, ['Tier 10']],
    ['two caution flags', ['Waystone Tier: 10'], [caution, 'Players are Cursed with Elemental Weakness'], 'CAUTION', 'B', 66, ['Tier 10']],
    ['no readable figures and no flags', [], [], 'SAFE', 'A', 80, ['Clean Mods'], ['Item Class: Waystones', 'Rarity: Normal', 'Waystone', '--------']],
  ])('%s', (_name, figures, mods, verdict, letter, numeric, reasons, head = HEAD) => {
    const check = checkWaystone(waystone(figures, mods.length ? mods : ['Monsters have 25% increased Area of Effect'], head), null)!;
    expect(check.verdict).toBe(verdict);
    expect([check.grade.letter, check.grade.numeric, check.grade.reasons]).toEqual([letter, numeric, reasons]);
  });

  it('shows 0 revives but no chip for a 0 figure', () => {
    const check = checkWaystone(waystone(['Waystone Tier: 3', 'Item Rarity: +0%', 'Revives Available: 0'], ['x']), null)!;
    expect(check.itemRarityPct).toBe(0);
    expect(waystoneChips(check).map((c) => c.text)).toEqual(['Tier 3', '0 Revives']);
  });

  it('takes a figure missing from the text as absent', () => {
    const check = checkWaystone(waystone(['Waystone Tier: 15'], ['x']), null)!;
    expect([check.waystoneDropPct, check.itemRarityPct, check.packSizePct, check.revives]).toEqual([null, null, null, null]);
  });
});

describe('table rows', () => {
  it.each<[string, string | null]>([
    ['Monsters cannot be Leeched from', 'No Leech'],
    ['Players have 40% less Recovery Rate of Life and Energy Shield', 'Less Recovery Rate'],
    ['Players have -10% to maximum Resistances', '-Max Resistances'],
    ['Monsters Penetrate 15% Elemental Resistances', 'Elemental Penetration'],
    ['Monsters deal 20% extra Damage as Cold', 'Extra Elemental Damage'],
    ['Monsters deal 31% of Damage as Extra Fire', 'Extra Elemental Damage'],
    ['Monsters deal 31% of Damage as Extra Chaos', null],
    ['Monsters have 30% increased Critical Hit Chance, +40% to Critical Damage Bonus', 'Monster Crit'],
    ['Monsters have +30% to Armour', 'Monster Phys Mitigation'],
    ['Monsters have +40% chance to avoid Elemental Ailments', 'Ailment Resistance'],
    ['Monsters have 25% increased Area of Effect', null],
    // the game's current wording
    ['Monster Damage Penetrates 15% Elemental Resistances', 'Elemental Penetration'],
    ['Players have -12% to all maximum Resistances', '-Max Resistances'],
    ['Players have -12% to all maximum Resistances — Unscalable Value', '-Max Resistances'],
    ['Monsters have 40% increased Armour', 'Monster Phys Mitigation'],
    ['Monsters are Armoured', 'Monster Phys Mitigation'],
    ['Monsters have 30% increased Ailment Threshold', 'Ailment Resistance'],
    ['Monsters have +30% increased Ailment Threshold', 'Ailment Resistance'],
    ['293% increased Critical Hit Chance', 'Monster Crit'],
    ['+26% to Monster Critical Damage Bonus', 'Monster Crit'],
    ['Players have 20% increased Critical Hit Chance against them', null],
  ])('%s → %s', (line, label) => {
    const check = checkWaystone(waystone(['Waystone Tier: 5'], [line]), null)!;
    expect(check.flags[0]?.label ?? null).toBe(label);
  });
});

describe('waystones as the game copies them', () => {
  it.each<[name: string, flags: [string, string, string][], verdict: string, grade: [string, number, string], chips: string[]]>([
    [
      'waystone-t15-plain',
      [
        ['Elemental Penetration', 'high', 'Monster Damage Penetrates 15% Elemental Resistances'],
        ['-Max Resistances', 'high', 'Players have -12% to all maximum Resistances'],
        ['Monster Phys Mitigation', 'caution', 'Monsters have 40% increased Armour'],
        ['Monster Crit', 'caution', '293% increased Critical Hit Chance, +26% to Monster Critical Damage Bonus'],
        ['Ailment Resistance', 'caution', 'Monsters have 30% increased Ailment Threshold'],
      ],
      'HIGH RISK',
      ['C', 48, '2 Hazards'],
      ['Tier 15', '+160% Waystone', '+32% Rarity', '+34% Pack Size'],
    ],
    [
      'waystone-t14-advanced',
      [
        ['-Max Resistances', 'high', 'Players have -10% to all maximum Resistances'],
        ['Monster Phys Mitigation', 'caution', 'Monsters are Armoured'],
        ['Extra Elemental Damage', 'caution', 'Monsters deal 25% of Damage as Extra Fire'],
        ['Monster Crit', 'caution', 'Monsters have 30% increased Critical Hit Chance, +20% to Monster Critical Damage Bonus'],
      ],
      'HIGH RISK',
      ['C', 48, '1 Hazard'],
      ['Tier 14', '+95% Waystone', '+18% Rarity', '+12% Pack Size'],
    ],
  ])('%s', (name, flags, verdict, [letter, numeric, estimate], chips) => {
    const check = checkWaystone(parseItemText(itemText(name))!, null)!;
    expect(check.flags.map((f) => [f.label, f.severity, f.modLine])).toEqual(flags);
    expect(check.verdict).toBe(verdict);
    expect([check.grade.letter, check.grade.numeric, check.grade.estimate]).toEqual([letter, numeric, estimate]);
    expect(waystoneChips(check).map((c) => c.text)).toEqual(chips);
  });

  it('reads the tier from the base line and juices a clean tier-14', () => {
    const head = ['Item Class: Waystones', 'Rarity: Magic', 'Waystone (Tier 14)', '--------'];
    const check = checkWaystone(waystone(['Waystone Drop Chance: +120%', 'Pack Size: +20%'], ['Monsters have 25% increased Area of Effect'], head), null)!;
    expect([check.tier, check.packSizePct, check.verdict, check.grade.letter]).toEqual([14, 20, 'SAFE', 'S']);
  });

  it('two crit lines that are two modifiers apart stay two flags; a build warning folds its two halves too', () => {
    const apart = checkWaystone(waystone([], ['293% increased Critical Hit Chance', 'Monsters are Armoured', '+26% to Monster Critical Damage Bonus']), null)!;
    expect(apart.flags.map((f) => f.label)).toEqual(['Monster Crit', 'Monster Phys Mitigation', 'Monster Crit']);
    const warned = withWarnings([{ mod: 'Monster crit', severity: 'high', why: 'one-shots' }]);
    const folded = checkWaystone(parseItemText(itemText('waystone-t15-plain'))!, warned)!;
    expect(folded.flags.filter((f) => f.fromBuild).map((f) => f.modLine)).toEqual([
      '293% increased Critical Hit Chance, +26% to Monster Critical Damage Bonus',
    ]);
  });
});

describe('isWaystone', () => {
  it.each<[string, string[], boolean]>([
    ['by class', ['Item Class: Waystones', 'Rarity: Normal', 'Waystone (Tier 1)'], true],
    ['by the tier line whatever the class', ['Item Class: Misc Map Items', 'Rarity: Normal', 'Odd Map', '--------', 'Waystone Tier: 2'], true],
    ['a ring', ['Item Class: Rings', 'Rarity: Rare', 'Storm Loop', 'Ruby Ring'], false],
  ])('%s', (_name, lines, expected) => {
    expect(isWaystone(parseItemText(lines.join('\n'))!)).toBe(expected);
  });

  it('the fixture waystone is one, with two cautions; a rare ring gets no check', () => {
    const check = checkWaystone(parseItemText(itemText('waystone-t15'))!, null)!;
    expect(check.flags.map((f) => f.label)).toEqual(['Extra Elemental Damage', 'Temporal Chains']);
    expect(check.verdict).toBe('CAUTION');
    expect(checkWaystone(parseItemText(itemText('rare-ring-plain'))!, null)).toBeNull();
  });
});

describe('build warnings', () => {
  it.each<[string, string, boolean]>([
    ['Monsters have #% increased Armour', 'Monsters have 30% additional Physical Damage Reduction', true],
    ['Monsters have #% increased Critical Hit Chance', 'Monsters have 30% increased Critical Hit Chance', true],
    ['Monsters gain #% of Damage as Extra Chaos Damage', 'Players have 20% reduced Chaos Resistance', false],
    ['Players cannot Regenerate Life, Mana or Energy Shield', 'Players cannot Regenerate Life', true],
    ['Monsters have #% increased Stun Threshold', 'Monsters have 20% increased Stun Threshold', true],
    ['Players are Cursed with Enfeeble', 'Players are Cursed with Temporal Chains', false],
  ])('%s against %s: %s', (mod, line, expected) => {
    expect(buildWarningMatches(mod, line)).toBe(expected);
  });

  it('skips warnings without a text to match and reads the rest with fallbacks', () => {
    const active = withWarnings([null, 'leeched', { severity: 'brick' }, { mod: 42 }, { mod: 'leeched', severity: 7 }]);
    const check = checkWaystone(dread, active)!;
    expect(check.flags.find((f) => f.fromBuild)).toMatchObject({ modLine: 'Monsters Cannot Be Leeched From', label: 'leeched', severity: 'caution', why: '' });
    expect(check.flags.filter((f) => f.fromBuild)).toHaveLength(1);
    expect(checkWaystone(dread, { ...withWarnings([]), waystone_warnings: 'brick' as never })!.verdict).toBe('HIGH RISK');
  });

  it('names the build in the no-flag text, or "your build"', () => {
    expect(noFlagsText(withWarnings([]))).toBe('Zero brick or danger mods detected for Lightning Arrow Deadeye — safe to run!');
    expect(noFlagsText(null)).toBe('Zero brick or danger mods detected for your build — safe to run!');
  });
});
