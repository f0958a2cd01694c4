import { describe, expect, it } from 'vitest';
import { dpsChangeChip, dpsChangePct, formatDps, isSavedWeapon, weaponLine } from './weapon';
import { parseItemText } from './parser';
import { itemText } from './__fixtures__';
import type { ParsedItem, WeaponStats } from './types';

const weapon = (q20TotalDps: number, raw = `weapon ${q20TotalDps}`): Pick<ParsedItem, 'raw' | 'weaponStats'> => ({
  raw,
  weaponStats: { pdps: q20TotalDps / 2, edps: q20TotalDps / 2, totalDps: q20TotalDps, q20TotalDps } satisfies WeaponStats,
});

describe('against the saved weapon', () => {
  it.each<[number, number, string, string]>([
    [200, 230, '+15.0% Upgrade', 'good'],
    [200, 170, '-15.0% Downgrade', 'bad'],
    [200, 200, '+0.0% Upgrade', 'good'],
    [200, 199.99, '-0.0% Downgrade', 'bad'],
    [300, 400, '+33.3% Upgrade', 'good'],
  ])('saved %d, shown %d: %s', (saved, shown, text, tone) => {
    const line = weaponLine(weapon(shown, 'shown'), weapon(saved, 'saved'))!;
    expect(line.change).toEqual({ text, tone });
    expect([line.isSaved, line.saveLabel]).toEqual([false, 'Replace My Weapon']);
  });

  it('the saved weapon itself shows as saved, by its trimmed text', () => {
    const w = weapon(250, 'Item Class: Bows\nRarity: Rare');
    const line = weaponLine({ ...w, raw: `  ${w.raw}\n` }, w)!;
    expect(line.isSaved).toBe(true);
    expect(isSavedWeapon({ raw: w.raw, weaponStats: null }, w)).toBe(false);
  });

  it('without a saved weapon: no chip, the save button', () => {
    expect(weaponLine(weapon(250), null)).toMatchObject({ change: null, isSaved: false, saveLabel: 'Save as My Weapon' });
  });

  it.each<[string, ReturnType<typeof weapon> | null, ReturnType<typeof weapon> | null]>([
    ['no saved weapon', weapon(100), null],
    ['a saved total of 0', weapon(100), weapon(0)],
    ['a shown item without stats', { raw: 'x', weaponStats: null }, weapon(100)],
  ])('no change figure with %s', (_name, shown, saved) => {
    expect(dpsChangePct(shown, saved)).toBeNull();
  });

  it('keeps the change unrounded; the chip rounds halves up', () => {
    expect(dpsChangePct(weapon(100.5), weapon(100))).toBeCloseTo(0.5, 10);
    expect(dpsChangeChip(12.25).text).toBe('+12.3% Upgrade');
  });
});

describe('the line of a parsed weapon', () => {
  it('writes its figures in their shortest form', () => {
    const bow = parseItemText(itemText('rare-bow-advanced'))!;
    const line = weaponLine(bow, null)!;
    const w = bow.weaponStats!;
    expect(line.dps).toBe(`${formatDps(w.totalDps)} DPS`);
    expect(line.detail).toBe(`(Q20: ${formatDps(w.q20TotalDps)} · pDPS ${formatDps(w.pdps)} · eDPS ${formatDps(w.edps)})`);
    expect(weaponLine(parseItemText(itemText('rare-ring-plain')), null)).toBeNull();
  });

  it.each<[number, string]>([
    [45, '45'],
    [54.0, '54'],
    [123.4, '123.4'],
    [1234.56, '1234.6'],
    [0.04, '0'],
  ])('%d reads %s', (n, text) => {
    expect(formatDps(n)).toBe(text);
  });
});
