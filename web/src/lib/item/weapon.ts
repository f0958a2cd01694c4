// The weapon line: a weapon's damage per second and its change against the player's saved weapon,
// by quality-20 total DPS alone.
import type { ParsedItem } from './types';
import type { ChipTone } from './chips';
import { round1 } from './numbers';

type Weapon = Pick<ParsedItem, 'raw' | 'weaponStats'> | null | undefined;

/** Whether the shown weapon is the saved one (same text after trimming). */
export function isSavedWeapon(shown: Weapon, saved: Weapon): boolean {
  return !!shown?.weaponStats && !!saved && shown.raw.trim() === saved.raw.trim();
}

/** (shown − saved) ÷ saved × 100 of the quality-20 totals, unrounded; null without both figures. */
export function dpsChangePct(shown: Weapon, saved: Weapon): number | null {
  const a = shown?.weaponStats;
  const b = saved?.weaponStats;
  if (!a || !b || !(b.q20TotalDps > 0)) return null;
  return ((a.q20TotalDps - b.q20TotalDps) / b.q20TotalDps) * 100;
}

/** A DPS figure in its shortest form: one decimal only when it is not 0, no grouping. */
export function formatDps(n: number): string {
  const r = round1(n);
  return Number.isInteger(r) ? r.toFixed(0) : r.toFixed(1);
}

export interface DpsChangeChip {
  text: string;
  tone: Extract<ChipTone, 'good' | 'bad'>;
}

/** "+15.0% Upgrade" or "-15.0% Downgrade"; a change just below 0 keeps its sign ("-0.0% Downgrade"). */
export function dpsChangeChip(pct: number): DpsChangeChip {
  const size = Math.abs(round1(pct)).toFixed(1);
  return pct >= 0 ? { text: `+${size}% Upgrade`, tone: 'good' } : { text: `-${size}% Downgrade`, tone: 'bad' };
}

export interface WeaponLine {
  dps: string;
  detail: string;
  isSaved: boolean;
  change: DpsChangeChip | null;
  saveLabel: string;
}

export const SAVE_WEAPON_TOOLTIP = 'Save this weapon as your baseline so future drops show +% DPS upgrade vs it (or press Ctrl+Shift+E in-game)';
export const CLEAR_WEAPON_TOOLTIP = 'Clear saved weapon baseline';

/** What the card's weapon line shows for an item with weapon stats, or null for any other item. */
export function weaponLine(shown: Weapon, saved: Weapon): WeaponLine | null {
  const w = shown?.weaponStats;
  if (!w) return null;
  const pct = dpsChangePct(shown, saved);
  return {
    dps: `${formatDps(w.totalDps)} DPS`,
    detail: `(Q20: ${formatDps(w.q20TotalDps)} · pDPS ${formatDps(w.pdps)} · eDPS ${formatDps(w.edps)})`,
    isSaved: isSavedWeapon(shown, saved),
    change: pct === null ? null : dpsChangeChip(pct),
    saveLabel: saved ? 'Replace My Weapon' : 'Save as My Weapon',
  };
}
