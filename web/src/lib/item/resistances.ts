// Summed resistances, life, spirit and movement speed of an item, and the pseudo filter that stands for
// an item's single elemental-resistance rows in a Trade2 search.
import type { ParsedItem, TradeStatFilter } from './types';
import { cleanModLine } from './rolls';
import { statKind } from './matching';
import { DECIMAL, finiteOrNull, roundHalfUp } from './numbers';
import type { ChipTone, PanelChip } from './chips';

export interface ResistanceSums {
  totalEleRes: number;
  eleResLineCount: number;
  chaosRes: number;
  maxLife: number;
  spirit: number;
  movementSpeed: number;
}

export const PSEUDO_TOTAL_ELE_RES_ID = 'pseudo.pseudo_total_elemental_resistance';

/** The line's first figure with its sign, thousands commas read as one number. */
const SIGNED_NUMBER = new RegExp(String.raw`[+-]?${DECIMAL}`);
const SELF_RES = 'self:res:plain:';

/** The elements a line adds its value to: "all-ele" for an all-elemental line, each element named by a
 *  single or dual line; none for maximum resistances, penetration, other targets' resistances. */
function resistanceParts(line: string): string[] {
  const key = statKind(line).keys.find((k) => k.startsWith(SELF_RES));
  return key && statKind(line).keys.length === 1 ? key.slice(SELF_RES.length).split('+') : [];
}

export function sumResistances(item: ParsedItem): ResistanceSums {
  const sums = { all: 0, fire: 0, cold: 0, lightning: 0, chaos: 0, life: 0, spirit: 0, speed: 0 };
  let eleResLineCount = 0;
  for (const raw of item.modLines) {
    const line = cleanModLine(raw).toLowerCase();
    const value = finiteOrNull(SIGNED_NUMBER.exec(line)?.[0]);
    if (value === null) continue;
    const parts = resistanceParts(line);
    if (parts.length > 0) {
      for (const p of parts) {
        if (p === 'all-ele') sums.all += value;
        else if (p === 'all') {
          sums.all += value;
          sums.chaos += value;
        } else if (p === 'fire' || p === 'cold' || p === 'lightning' || p === 'chaos') sums[p] += value;
      }
      if (parts.some((p) => p !== 'chaos')) eleResLineCount++;
      continue;
    }
    const [key] = statKind(line).keys;
    if (key === 'self:life:max:flat' && line.includes('to maximum life')) sums.life += value;
    else if (key === 'self:spirit:flat' && line.includes('to spirit')) sums.spirit += value;
    else if (key === 'self:speed:movement' && line.includes('increased movement speed')) sums.speed += value;
  }
  return {
    totalEleRes: roundHalfUp(sums.fire + sums.cold + sums.lightning + 3 * sums.all),
    eleResLineCount,
    chaosRes: roundHalfUp(sums.chaos),
    maxLife: roundHalfUp(sums.life),
    spirit: roundHalfUp(sums.spirit),
    movementSpeed: roundHalfUp(sums.speed),
  };
}

/** A row that stands for an elemental resistance the pseudo row sums (not chaos, not maximum). */
function isEleResRow(row: TradeStatFilter): boolean {
  const parts = resistanceParts(row.modLine);
  const ofLine = parts.length > 0 ? parts : resistanceParts(row.label);
  return ofLine.length > 0 && !ofLine.includes('chaos');
}

/** The rows with one total-elemental-resistance row in place of the single elemental-resistance rows
 *  (kept, unticked), when the item has enough of it spread over at least two lines. */
export function addPseudoResistanceFilter(rows: TradeStatFilter[], sums: ResistanceSums): TradeStatFilter[] {
  if (sums.totalEleRes < 40 || sums.eleResLineCount < 2) return rows;
  if (!rows.some(isEleResRow)) return rows;
  const pseudo: TradeStatFilter = {
    id: PSEUDO_TOTAL_ELE_RES_ID,
    label: 'Total Elemental Resistance (Pseudo)',
    modLine: `+${sums.totalEleRes}% Total Elemental Resistance (Summed)`,
    minVal: Math.max(20, Math.floor(sums.totalEleRes * 0.8)),
    enabled: true,
    weight: 92,
    affixBadge: 'SUM',
    rollPct: null,
  };
  return [pseudo, ...rows.map((r) => (isEleResRow(r) ? { ...r, enabled: false } : r))];
}

const CHIPS: readonly [key: keyof ResistanceSums, text: (n: number) => string, tone: ChipTone][] = [
  ['totalEleRes', (n) => `Total Ele Res: +${n}%`, 'blue'],
  ['chaosRes', (n) => `Chaos Res: +${n}%`, 'purple'],
  ['maxLife', (n) => `Life: +${n}`, 'bad'],
  ['spirit', (n) => `Spirit: +${n}`, 'gold'],
  ['movementSpeed', (n) => `Move Speed: +${n}%`, 'good'],
];

/** The guidance panel's chips: one per sum above 0, in a fixed order. */
export function resistanceChips(sums: ResistanceSums): PanelChip[] {
  return CHIPS.filter(([key]) => sums[key] > 0).map(([key, text, tone]) => ({ text: text(sums[key]), tone }));
}
