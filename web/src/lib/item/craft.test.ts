import { describe, expect, it } from 'vitest';
import { magicBaseGrade, rateCraftPotential } from './craft';
import { parseItemText } from './parser';
import type { ParsedItem } from './types';
import { itemText } from './__fixtures__';

type Mod = [line: string, affix?: 'Prefix' | 'Suffix', tier?: number];

function item(rarity: 'Magic' | 'Rare' | 'Unique', ilvl: number | null, mods: Mod[], corrupted = false): ParsedItem {
  const lines = ['Item Class: Rings', `Rarity: ${rarity}`, 'Some Name', 'Ruby Ring', '--------'];
  if (ilvl !== null) lines.push(`Item Level: ${ilvl}`, '--------');
  for (const [line, affix, tier] of mods) {
    if (affix) lines.push(`{ ${affix} Modifier "x" (Tier: ${tier}) }`);
    lines.push(line);
  }
  if (corrupted) lines.push('--------', 'Corrupted');
  const parsed = parseItemText(lines.join('\n'));
  if (!parsed) throw new Error('fixture does not parse');
  return parsed;
}

const fit = (score: number) => ({ score });
const plain = (n: number): Mod[] => Array.from({ length: n }, (_, k) => [`+${10 + k} to Strength`] as Mod);

describe('magic items', () => {
  // prettier-ignore
  it.each<[string, ParsedItem, number | null, string, string, RegExp]>([
    ['ilvl 65 with a tier-2 mod', item('Magic', 65, [['+12 to Strength', 'Prefix', 2]]), null, 'leveling', 'ilvl 65 Campaign Base', /^Nice T1\/T2 magic starter/],
    ['ilvl 65 without a good sign', item('Magic', 65, [['+12 to Strength', 'Prefix', 5]]), null, 'leveling', 'ilvl 65 Campaign Base', /^Low ilvl 65 magic item/],
    ['ilvl 65 good only by fit', item('Magic', 65, [['+12 to Strength', 'Prefix', 5]]), 30, 'leveling', 'ilvl 65 Campaign Base', /^Nice magic starter/],
    ['no item level, +3 minion levels', item('Magic', null, [['+3 to Level of all Minion Skills']]), null, 'high', 'ilvl 78+ Endgame Magic Base', /^Strong chase magic base/],
    ['ilvl 80 with two top-tier mods', item('Magic', 80, [['+12 to Strength', 'Prefix', 1], ['+12 to Dexterity', 'Suffix', 2]]), null, 'high', 'ilvl 80 Endgame Magic Base', /^Strong 2× T1–T2 magic base/],
    ['ilvl 75 with a tier-1 mod', item('Magic', 75, [['+12 to Strength', 'Prefix', 1]]), null, 'mid', 'ilvl 75 Map Magic Base', /^Usable early-map/],
    ['ilvl 80, only a high roll', item('Magic', 80, [['+29(20-30) to Strength', 'Prefix', 4]]), null, 'mid', 'ilvl 80 Map Magic Base', /^Usable early-map/],
    ['ilvl 80, nothing good', item('Magic', 80, [['+21(20-30) to Strength', 'Prefix', 4]]), 29, 'locked', 'Weak Magic Rolls', /^No high-tier meta starter/],
  ])('%s', (_name, it_, score, tier, headline, action) => {
    const p = rateCraftPotential(it_, score === null ? null : fit(score))!;
    expect([p.tier, p.headline, p.isMagicBase]).toEqual([tier, headline, true]);
    expect(p.action).toMatch(action);
  });

  it('a high magic base replaces the grade; a mid one and a corrupted one do not', () => {
    const high = rateCraftPotential(item('Magic', null, [['+3 to Level of all Minion Skills']]), null);
    expect(magicBaseGrade(high)).toEqual({
      letter: 'A',
      numeric: 76,
      headline: 'Endgame Craft Base',
      estimate: 'Regal / Essence',
      reasons: ['ilvl 78+ Endgame Magic Base', '2-Mod Magic Starter'],
      tone: 'strong',
    });
    expect(magicBaseGrade(rateCraftPotential(item('Magic', 75, [['+12 to Strength', 'Prefix', 1]]), null))).toBeNull();
    const corrupted = rateCraftPotential(item('Magic', 82, [['+3 to Level of all Minion Skills']], true), null)!;
    expect([corrupted.tier, corrupted.label, corrupted.isMagicBase]).toEqual(['locked', 'CORRUPTED · AS-IS ONLY', true]);
    expect(magicBaseGrade(corrupted)).toBeNull();
  });

  it.each<[string, boolean]>([
    ['+1 to Level of all Minion Skills', false],
    ['+2 to Level of all Spell Skills', true],
    ['+29 to Spirit', false],
    ['+30 to Spirit', true],
    ['36% increased Movement Speed', false],
    ['25% increased Movement Speed', true],
    ['125% increased Movement Speed', true],
    ['19% increased Rarity of Items found', false],
    ['120% increased Rarity of Items found', true],
  ])('meta starter %s: %s', (line, meta) => {
    expect(rateCraftPotential(item('Magic', 80, [[line]]), null)!.tier).toBe(meta ? 'high' : 'locked');
  });
});

describe('rare items', () => {
  it('one open prefix with all top tiers and a rarity roll: high with the Sinistral advice, whatever the fit', () => {
    const ring = item('Rare', 81, [
      ['+12 to Strength', 'Prefix', 1],
      ['+12 to Intelligence', 'Prefix', 2],
      ['26% increased Rarity of Items found', 'Suffix', 1],
      ['+12 to Dexterity', 'Suffix', 2],
      ['+20% to Fire Resistance', 'Suffix', 1],
    ]);
    for (const f of [null, fit(0)]) {
      expect(rateCraftPotential(ring, f)).toEqual({
        tier: 'high',
        label: 'HIGH CRAFT POTENTIAL',
        headline: 'ilvl 81 · 1 Open Affix',
        action: 'Open Prefix → Omen of Sinistral Exaltation targets Life / ES / Flat Dmg / MS.',
        isMagicBase: false,
      });
    }
  });

  // prettier-ignore
  it.each<[string, ParsedItem, number | null, string | null, string, string]>([
    ['six explicit mods', item('Rare', 82, plain(6)), 90, 'locked', 'No Open Affixes', 'All 6 affix slots are full — value is strictly as-is (changing a mod requires Omen of Whittling or Chaos).'],
    ['ilvl 82, four unnamed mods, fit 60', item('Rare', 82, plain(4)), 60, 'high', 'ilvl 82 · 2 Open Affixes', '2 open affix slots → Exalt slam before final pricing.'],
    ['ilvl 70, two open, fit 50', item('Rare', 70, plain(4)), 50, 'mid', 'ilvl 70 · 2 Open Affixes', 'Mid-map ilvl 70 base — safe for a cheap Exalt slam, save expensive Omens for ilvl 78+.'],
    ['ilvl 80, one open, fit 55', item('Rare', 80, plain(5)), 55, 'high', 'ilvl 80 · 1 Open Affix', '1 open affix slot → Exalt slam before final pricing.'],
    ['ilvl 80, one open, fit 54', item('Rare', 80, plain(5)), 54, 'mid', 'ilvl 80 · 1 Open Affix', '1 open affix slot → Exalt slam before final pricing.'],
    ['no item level, fit 45', item('Rare', null, plain(5)), 45, 'mid', 'ilvl 68+ · 1 Open Affix', '1 open affix slot → Exalt slam before final pricing.'],
    ['ilvl 78, one open, fit 55', item('Rare', 78, plain(5)), 55, 'high', 'ilvl 78 · 1 Open Affix', '1 open affix slot → Exalt slam before final pricing.'],
    ['ilvl 77, one open, fit 55', item('Rare', 77, plain(5)), 55, 'mid', 'ilvl 77 · 1 Open Affix', 'Mid-map ilvl 77 base — safe for a cheap Exalt slam, save expensive Omens for ilvl 78+.'],
    ['ilvl 68, one open, fit 45', item('Rare', 68, plain(5)), 45, 'mid', 'ilvl 68 · 1 Open Affix', 'Mid-map ilvl 68 base — safe for a cheap Exalt slam, save expensive Omens for ilvl 78+.'],
    ['ilvl 67, one open, fit 45', item('Rare', 67, plain(5)), 45, 'leveling', 'ilvl 67 · 1 Open Affix', 'Campaign ilvl 67 caps max affix tiers — okay for a cheap self-use Exalt while leveling, but save Omens for ilvl 78+ endgame gear.'],
    ['ilvl 60', item('Rare', 60, plain(3)), null, 'leveling', 'ilvl 60 · 3 Open Affixes', 'Campaign ilvl 60 caps max affix tiers — okay for a cheap self-use Exalt while leveling, but save Omens for ilvl 78+ endgame gear.'],
    ['open suffixes only', item('Rare', 84, [['+1 to Strength', 'Prefix', 1], ['+1 to Dexterity', 'Prefix', 2], ['+1 to Intelligence', 'Prefix', 3]]), null, 'high', 'ilvl 84 · 3 Open Affixes', 'Open Suffix → Omen of Dextral Exaltation targets Res / Speed / Crit / Rarity.'],
    ['both kinds open', item('Rare', 84, [['+1 to Strength', 'Prefix', 1], ['+1 to Dexterity', 'Suffix', 2]]), null, 'high', 'ilvl 84 · 4 Open Affixes', '+2P / +2S open → Exalt slam or target with Sinistral/Dextral Omen.'],
  ])('%s', (_name, rare, score, tier, headline, action) => {
    const p = rateCraftPotential(rare, score === null ? null : fit(score));
    expect(p).toEqual({ tier, label: expect.any(String), headline, action, isMagicBase: false });
  });

  it.each<[string, ParsedItem, string, string]>([
    ['a full jewel, advanced copy', parseItemText(itemText('jewel-rare-full-advanced'))!, 'FULL 4/4 · AS-IS VALUE', 'All 4 affix slots'],
    [
      'a full jewel, plain copy',
      parseItemText(
        itemText('jewel-rare-full-advanced')
          .split('\n')
          .filter((l) => !l.startsWith('{'))
          .join('\n'),
      )!,
      'FULL 4/4 · AS-IS VALUE',
      'All 4 affix slots',
    ],
    ['a full ring', item('Rare', 82, plain(6)), 'FULL 6/6 · AS-IS VALUE', 'All 6 affix slots'],
    ['a ring allowing one prefix less', item('Rare', 82, [['-1 Prefix Modifier allowed'], ...plain(5)]), 'FULL 5/5 · AS-IS VALUE', 'All 5 affix slots'],
  ])('%s counts its own affixes', (_name, full, label, action) => {
    const p = rateCraftPotential(full, fit(90))!;
    expect([p.tier, p.label]).toEqual(['locked', label]);
    expect(p.action.startsWith(action)).toBe(true);
  });

  it('no box for ilvl 70 at fit 40 (or 44, below the band), nor for a unique', () => {
    expect(rateCraftPotential(item('Rare', 70, plain(4)), fit(40))).toBeNull();
    expect(rateCraftPotential(item('Rare', 70, plain(4)), fit(44))).toBeNull();
    expect(rateCraftPotential(item('Rare', 70, plain(4)), null)).toBeNull();
    expect(rateCraftPotential(item('Unique', 80, plain(2)), fit(90))).toBeNull();
  });
});
