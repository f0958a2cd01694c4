// Edits of the comparison's filter rows and floors, as pure functions of the rows and the item.
import type { ParsedItem, TradeStatFilter } from '../item/types';

export const ROLL_FLOOR_STEPS = [70, 80, 90, 100] as const;

export function rollFloorLabel(pct: number): string {
  return pct === 100 ? 'Exact' : `${pct}%`;
}

export interface DpsFloor {
  dpsFloorOn: boolean;
  dpsFloor: number | null;
}

/** The DPS floor of an item at a roll floor: a share of its quality-20 DPS for a weapon, off otherwise. */
export function dpsFloorFor(item: ParsedItem | null | undefined, pct: number): DpsFloor {
  const w = item?.weaponStats;
  if (!w) return { dpsFloorOn: false, dpsFloor: 0 };
  return { dpsFloorOn: true, dpsFloor: Math.max(1, Math.floor((w.q20TotalDps * pct) / 100)) };
}

/** The DPS floor a rare query carries, or null when it carries none. */
export function queryDpsFloor(weapon: boolean, floor: DpsFloor): number | null {
  const f = floor.dpsFloor;
  return weapon && floor.dpsFloorOn && typeof f === 'number' && f > 0 ? Math.floor(f) : null;
}

/** "Query Trade2 Here" of a rare: an enabled row, or a DPS floor in force. */
export function canQueryRare(rows: readonly TradeStatFilter[], weapon: boolean, floor: DpsFloor): boolean {
  return rows.some((r) => r.enabled) || queryDpsFloor(weapon, floor) !== null;
}

/** New rows keep the ticks of the old rows with the same id; their minimums are the new ones. */
export function keepTicks(fresh: readonly TradeStatFilter[], old: readonly TradeStatFilter[]): TradeStatFilter[] {
  const ticks = new Map(old.map((r) => [r.id, r.enabled]));
  return fresh.map((r) => (ticks.has(r.id) ? { ...r, enabled: ticks.get(r.id)! } : { ...r }));
}

/** A number field's value as the state holds it: an emptied field is null. */
export function fieldNumber(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value !== 'string' || value.trim() === '') return null;
  const n = Number(value);
  return Number.isFinite(n) ? n : null;
}

/** Style of a row's affix badge. */
export function badgeTone(badge: string): 'sum' | 'prefix' | 'suffix' {
  if (badge === 'SUM') return 'sum';
  return badge.startsWith('P') ? 'prefix' : 'suffix';
}
