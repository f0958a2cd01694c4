// Summed resistances, life, spirit and movement speed of an item, and the pseudo filter that stands for
// an item's single elemental-resistance rows in a Trade2 search.
import type { ParsedItem, TradeStatFilter } from './types';
import { cleanModLine } from './rolls';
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

type Bucket = 'all' | 'fire' | 'cold' | 'lightning' | 'chaos' | 'life' | 'spirit' | 'speed';

const BUCKETS: [test: (l: string) => boolean, bucket: Bucket][] = [
  [(l) => l.includes('all elemental resistances'), 'all'],
  [(l) => l.includes('fire resistance') && !l.includes('maximum'), 'fire'],
  [(l) => l.includes('cold resistance') && !l.includes('maximum'), 'cold'],
  [(l) => l.includes('lightning resistance') && !l.includes('maximum'), 'lightning'],
  [(l) => l.includes('chaos resistance') && !l.includes('maximum'), 'chaos'],
  [(l) => l.includes('to maximum life') && !l.includes('%'), 'life'],
  [(l) => l.includes('to spirit') && !l.includes('%'), 'spirit'],
  [(l) => l.includes('increased movement speed'), 'speed'],
];
/** The line's first figure with its sign, thousands commas read as one number. */
const SIGNED_NUMBER = new RegExp(String.raw`[+-]?${DECIMAL}`);
const ELEMENTAL = new Set<Bucket>(['all', 'fire', 'cold', 'lightning']);

export function sumResistances(item: ParsedItem): ResistanceSums {
  const sums: Record<Bucket, number> = { all: 0, fire: 0, cold: 0, lightning: 0, chaos: 0, life: 0, spirit: 0, speed: 0 };
  let eleResLineCount = 0;
  for (const raw of item.modLines) {
    const line = cleanModLine(raw).toLowerCase();
    const value = finiteOrNull(SIGNED_NUMBER.exec(line)?.[0]);
    if (value === null) continue;
    const bucket = BUCKETS.find(([test]) => test(line))?.[1];
    if (!bucket) continue;
    sums[bucket] += value;
    if (ELEMENTAL.has(bucket)) eleResLineCount++;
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

function isEleResRow(row: TradeStatFilter): boolean {
  const text = `${row.label} ${row.modLine}`.toLowerCase();
  return (
    ['fire resistance', 'cold resistance', 'lightning resistance', 'all elemental resistances'].some((w) => text.includes(w)) &&
    !text.includes('chaos') &&
    !text.includes('maximum')
  );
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
