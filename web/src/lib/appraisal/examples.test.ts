import { describe, expect, it } from 'vitest';
import { parseItemText } from '../item/parser';
import { itemText } from '../item/__fixtures__';
import type { ParsedItem } from '../item/types';
import { exampleText } from './examples';

const parse = (text: string) => parseItemText(text) as ParsedItem;

describe('Headhunter in every form', () => {
  const advanced = itemText('unique-belt-headhunter-advanced');
  const fixed = 'When you kill a Rare monster, you gain its Modifiers for 60 seconds';
  // [form, text, the modifier lines, how many carry rolls]
  it.each<[string, string, string[], number]>([
    // Annotates its implicit only and writes the rest plainly: every line after the implicit still counts.
    [
      'the built-in example',
      exampleText('unique'),
      [
        '+25(20-30)% reduced Stun Threshold (implicit)',
        '+56(40-60) to maximum Life',
        '+35(20-40) to Strength',
        '+28(20-40) to Dexterity',
        '29(20-30)% increased Damage with Hits against Rare monsters',
        fixed,
      ],
      5,
    ],
    [
      'the game’s plain copy',
      itemText('unique-belt-headhunter'),
      ['24% increased Stun Threshold (implicit)', '+52 to maximum Life', '+27 to Strength', '+24 to Dexterity', fixed],
      0,
    ],
    [
      'the game’s advanced copy',
      advanced,
      ['24(20-30)% increased Stun Threshold (implicit)', '+52(40-60) to maximum Life', '+27(20-40) to Strength', '+24(20-40) to Dexterity', fixed],
      4,
    ],
  ])('%s reads all its rolls and its fixed modifier', (_form, text, modLines, rolled) => {
    const item = parse(text);
    expect(item.modLines).toEqual(modLines);
    expect(item.parsedMods.filter((m) => m.isVariable)).toHaveLength(rolled);
    expect(item.parsedMods[0].kind).toBe('implicit');
    expect(item.parsedMods.at(-1)).toMatchObject({ kind: 'explicit', isVariable: false });
  });
});
