import { describe, expect, it } from 'vitest';
import { parseItemText } from '../item/parser';
import type { ItemMod, ParsedItem } from '../item/types';
import {
  activeFitTone,
  fixedModGroups,
  headChips,
  modBadge,
  openAffixText,
  rankingTone,
  reasonChips,
  rollChipText,
  rollsSummary,
  socketText,
  titleStyle,
  unusedUniqueCase,
} from './card';
import { cardVerdict, type CardInputs } from './panels';
import { appraiseItem } from '../item/appraise';
import { exampleText } from './examples';
import { build, slot } from '../item/__fixtures__/builds';
import { rollBarTone, rollChipTone } from './rolls';

function item(over: Partial<ParsedItem>): ParsedItem {
  return { ...parseItemText('Item Class: Rings\nRarity: Rare\nX\nY')!, ...over };
}

describe('head chips', () => {
  it.each([
    [{ rollQualityPct: 100 }, false, 'PERFECT 100%'],
    [{ rollQualityPct: 87 }, false, 'Roll: 87%'],
    [{ rollQualityPct: null }, false, null],
    [{ rollQualityPct: 90, rarity: 'NORMAL' }, false, null],
    [{ rollQualityPct: 90 }, true, null],
  ])('roll chip of %j (other panel %s): %j', (over, other, text) => {
    expect(rollChipText(item(over), other)).toBe(text);
  });

  it.each([
    [1, 2, 3, '+1P · +2S Open'],
    [2, 0, 2, '+2 Open Prefix'],
    [0, 1, 1, '+1 Open Suffix'],
    [null, null, 2, '+2 Open Affix'],
    [1, null, 1, '+1 Open Affix'],
    [0, 0, 0, null],
  ])('open affixes P %j S %j of %j: %j', (openPrefixes, openSuffixes, openAffixes, text) => {
    expect(openAffixText(item({ openPrefixes, openSuffixes, openAffixes }))).toBe(text);
  });

  it('sockets, corrupted and item level follow in order; a waystone has no open-affix chip', () => {
    expect([socketText(0), socketText(1), socketText(3)]).toEqual([null, '1 Socket', '3 Sockets']);
    const it = item({ rollQualityPct: 96, openAffixes: 1, openPrefixes: 1, openSuffixes: 0, corrupted: true, socketCount: 1, itemLevel: 81 });
    expect(headChips(it, 'rare').map((c) => c.text)).toEqual(['Roll: 96%', '+1 Open Prefix', 'Corrupted', '1 Socket', 'ilvl 81']);
    expect(headChips(it, 'waystone').map((c) => c.text)).toEqual(['Corrupted', '1 Socket', 'ilvl 81']);
    expect(headChips(it, 'base-advice').map((c) => c.text)).toEqual(['+1 Open Prefix', 'Corrupted', '1 Socket', 'ilvl 81']);
  });

  it('a gem shows its level and quality where other items show sockets', () => {
    const gem = parseItemText(
      ['Item Class: Skill Gems', 'Rarity: Gem', 'Arc', '--------', 'Level: 18', 'Quality: +20% (augmented)', '--------', 'Sockets: S S S S'].join('\n'),
    )!;
    expect(headChips(gem, 'rare').map((c) => c.text)).toEqual(['Level 18', 'Quality +20%']);
  });

  it.each<[string, string[], string[], string[]]>([
    ['the roll and corruption the head already shows', ['1+ Div Market', 'Roll 58%', 'Corrupted'], ['Roll: 58%', 'Corrupted'], ['1+ Div Market']],
    ['a perfect roll', ['Roll 100%', '3 Sockets'], ['PERFECT 100%', '3 Sockets'], []],
    ['nothing repeated', ['T1–T2 Rolls', 'ilvl 82 Base'], ['ilvl 82'], ['T1–T2 Rolls', 'ilvl 82 Base']],
  ])('reasons say each thing once: %s', (_what, reasons, chips, shown) => {
    expect(
      reasonChips(
        reasons,
        chips.map((text) => ({ text })),
      ),
    ).toEqual(shown);
  });
});

describe('one verdict per card', () => {
  // A rare ring with one build wanting little of it: the vendor verdict of its own grade.
  const ring = parseItemText(exampleText('ring'))!;
  const vendored = appraiseItem(ring, [build('witch/a', [slot('ring', [['+# to Strength', 100]])])], null);
  const inputs = (over: Partial<CardInputs>): CardInputs => ({ appraisal: vendored, waystone: null, baseAdvice: null, magicGrade: null, ...over });
  const grade = { letter: 'A', numeric: 76, headline: 'Endgame Craft Base', estimate: '', reasons: [], tone: 'strong' } as const;

  it('the fixture is told to vendor by its own grade', () => {
    expect(vendored.actionLabel).toBe('SAFE TO VENDOR / SALVAGE');
    expect(cardVerdict(inputs({})).label).toBe('SAFE TO VENDOR / SALVAGE');
  });

  it.each<[string, Partial<CardInputs>, string, RegExp]>([
    ['a magic base shown with its crafting grade', { magicGrade: { ...grade, reasons: [] } }, 'CRAFT BASE — KEEP', /Greater Essence/],
    ['a weapon 74.7 % above the saved one', { dpsChangePct: 74.66 }, 'DPS UPGRADE — EQUIP / KEEP', /^\+74\.7% Upgrade over your saved weapon/],
    ['a base with high craft potential', { craftPotential: { tier: 'high' } }, 'CRAFT FIRST — KEEP', /Craft Potential/],
    ['a base with modest craft potential', { craftPotential: { tier: 'mid' } }, 'CRAFT FIRST — KEEP', /Craft Potential/],
  ])('%s is never told to vendor', (_what, over, label, guidance) => {
    const v = cardVerdict(inputs(over));
    expect(v.label).toBe(label);
    expect(v.guidance).toMatch(guidance);
    expect(`${v.label} ${v.guidance}`).not.toMatch(/vendor|salvage|disenchant/i);
  });

  it.each<[string, Partial<CardInputs>]>([
    ['a weaker weapon', { dpsChangePct: -12 }],
    ['a locked craft potential', { craftPotential: { tier: 'locked' } }],
  ])('%s keeps the vendor verdict', (_what, over) => {
    expect(cardVerdict(inputs(over)).label).toBe('SAFE TO VENDOR / SALVAGE');
  });
});

describe('colour steps', () => {
  it.each([
    [100, 'best', 'good'],
    [95, 'best', 'good'],
    [94, 'good', 'good'],
    [80, 'good', 'good'],
    [79, 'good', 'gold'],
    [75, 'good', 'gold'],
    [74, 'gold', 'gold'],
    [45, 'gold', 'gold'],
    [44, 'neutral', 'muted'],
    [0, 'neutral', 'muted'],
  ])('%d %%: chip %s, bar %s', (pct, chip, bar) => {
    expect([rollChipTone(pct), rollBarTone(pct)]).toEqual([chip, bar]);
  });

  it('score tones of the active-build line and the rankings', () => {
    expect([65, 64, 46, 45].map(activeFitTone)).toEqual(['good', 'gold', 'gold', 'muted']);
    expect([70, 69, 46, 45].map(rankingTone)).toEqual(['good', 'gold', 'gold', 'neutral']);
  });

  it.each([
    ['Unique', false, 'unique'],
    ['rare', false, 'rare'],
    ['Magic', true, 'magic'],
    ['Currency', true, 'gold'],
    ['Normal', false, 'white'],
  ])('title of rarity %s (economy match %s): %s', (rarity, match, style) => {
    expect(titleStyle(rarity, match)).toBe(style);
  });
});

describe('texts of the tabs', () => {
  it('the rolls summary names its count in the singular for one stat', () => {
    expect(rollsSummary(83, 1)).toBe('Avg 83% across 1 variable stat');
    expect(rollsSummary(83, 4)).toBe('Avg 83% across 4 variable stats');
    expect(rollsSummary(null, 4)).toBe('Use Ctrl+D in-game for min–max bars');
  });

  it('mod badges: affix type with tier, the type alone, Imp for an implicit, none otherwise', () => {
    const mod = (over: Partial<ItemMod>) => ({ kind: 'explicit', affixType: null, tier: null, ...over }) as ItemMod;
    expect(modBadge(mod({ affixType: 'P', tier: 1 }))).toEqual({ text: 'P1', tone: 'blue' });
    expect(modBadge(mod({ affixType: 'S' }))).toEqual({ text: 'S', tone: 'purple' });
    expect(modBadge(mod({ kind: 'implicit' }))).toEqual({ text: 'Imp', tone: 'neutral' });
    expect(modBadge(mod({}))).toBeNull();
  });

  it('lines without ranges stand under their own kind; implicits, enchants and runes are no fixed unique modifiers', () => {
    const mod = (kind: ItemMod['kind'], cleanLine: string) => ({ kind, cleanLine }) as ItemMod;
    const mods = [
      mod('enchant', 'Allocates Heavy Buffer'),
      mod('explicit', 'When you kill a Rare monster, you gain its Modifiers for 60 seconds'),
      mod('implicit', 'Has 1 Charm Slot'),
      mod('rune', '+10% to Fire Resistance'),
    ];
    expect(fixedModGroups(mods, true).map((g) => [g.label, g.mods.map((m) => m.cleanLine)])).toEqual([
      ['Implicit Modifiers', ['Has 1 Charm Slot']],
      ['Enchant Modifiers', ['Allocates Heavy Buffer']],
      ['Rune Modifiers', ['+10% to Fire Resistance']],
      ['Fixed Unique Modifiers', ['When you kill a Rare monster, you gain its Modifiers for 60 seconds']],
    ]);
    expect(fixedModGroups([mods[1]], false).map((g) => g.label)).toEqual(['Modifiers']);
  });

  it.each([
    [20, 90, 'demand'],
    [19.9, 82, 'high-roll'],
    [5, 81, 'disenchant'],
    [5, null, 'disenchant'],
  ])('a unique used by no build, %d ex at %j %%: %s', (price, pct, which) => {
    expect(unusedUniqueCase(price, pct)).toBe(which);
  });
});
