// Rolled values of a modifier line, its clean form, its strength and its word form.
import type { ModRoll, ModStrength } from './types';
import { DECIMAL, finiteOrNull, numbersIn, roundHalfUp } from './numbers';

const NUM = String.raw`-?${DECIMAL}`;
// A rolled value and its range, as in "45(40-50)", "+12(10–20)%" or "1,043(1,000-1,100)". The look-behind
// keeps the match from starting inside a number, which also keeps long digit runs linear.
const ROLL_RE = new RegExp(String.raw`(?<![\d.]|\d,)(${NUM})\s*\(\s*(${NUM})\s*[-–]\s*(${NUM})\s*\)`, 'g');
const RANGE_RE = new RegExp(String.raw`\(\s*${NUM}\s*[-–]\s*${NUM}\s*\)`, 'g');
// A marker with the white space around it becomes one space (the collapse below does the rest).
const MARKER_RE = /\((?:implicit|enchant|rune|augmented)\)/gi;
// What the advanced copy writes after a value, as in "… Resistances — Unscalable Value".
const VALUE_NOTE_RE = /\s+[—–]\s+[A-Za-z]+(?:\s+[A-Za-z]+)*\s+Value\s*$/i;

/** Every rolled value of a line with where it sits in its range. */
export function extractRolls(line: string): ModRoll[] {
  const rolls: ModRoll[] = [];
  for (const m of line.matchAll(ROLL_RE)) {
    const rolled = finiteOrNull(m[1]);
    const a = finiteOrNull(m[2]);
    const b = finiteOrNull(m[3]);
    if (rolled === null || a === null || b === null || a === b) continue;
    const min = Math.min(a, b);
    const max = Math.max(a, b);
    const pct = roundHalfUp(((rolled - min) / (max - min)) * 100);
    if (!Number.isFinite(pct)) continue;
    rolls.push({ rolled, min, max, pct: Math.min(100, Math.max(0, pct)) });
  }
  return rolls;
}

/** The line without roll ranges, markers and the advanced copy's value notes, white space collapsed. */
export function cleanModLine(line: string): string {
  return line
    .replace(VALUE_NOTE_RE, '')
    .replace(RANGE_RE, '')
    .replace(MARKER_RE, ' ')
    .replace(/\s{2,}/g, ' ')
    .trim();
}

type Band = [threshold: number, factor: number];

interface StrengthRule {
  test: (line: string, jewel: boolean) => boolean;
  /** Bands from the highest threshold down; the value reaching a threshold takes its factor. */
  bands: Band[];
  /** The factor below every band. */
  below: number;
}

const has = (line: string, ...words: string[]) => words.some((w) => line.includes(w));

// prettier-ignore
const STRENGTH_RULES: StrengthRule[] = [
  { test: (l) => l.includes('level of'), bands: [[2, 1]], below: 0.68 },
  { test: (l) => l.includes('movement speed'), bands: [[30, 1], [20, 0.78]], below: 0.45 },
  { test: (l) => l.includes('to spirit'), bands: [[38, 1], [22, 0.78]], below: 0.48 },
  { test: (l) => l.includes('charm slot'), bands: [[2, 1]], below: 0.82 },
  { test: (l) => l.includes('maximum life') && !l.includes('%'), bands: [[85, 1], [50, 0.75]], below: 0.42 },
  { test: (l) => l.includes('all elemental resistances'), bands: [[12, 1], [8, 0.78]], below: 0.48 },
  { test: (l) => l.includes('chaos resistance'), bands: [[19, 1], [11, 0.78]], below: 0.48 },
  { test: (l) => l.includes('resistance'), bands: [[30, 1], [18, 0.75]], below: 0.42 },
  { test: (l) => l.includes('rarity of items'), bands: [[22, 1], [13, 0.75]], below: 0.45 },
  { test: (l, j) => j && has(l, 'attack speed', 'cast speed'), bands: [[3, 1]], below: 0.78 },
  { test: (l) => has(l, 'attack speed', 'cast speed'), bands: [[14, 1], [8, 0.78]], below: 0.5 },
  { test: (l) => l.includes('increased physical damage'), bands: [[155, 1], [115, 0.72]], below: 0.42 },
  { test: (l) => l.includes('adds') && l.includes('damage'), bands: [[48, 1], [26, 0.72]], below: 0.42 },
  { test: (l, j) => j && l.includes('critical'), bands: [[12, 1]], below: 0.8 },
  { test: (l) => l.includes('critical'), bands: [[20, 1]], below: 0.82 },
  { test: (l) => l.includes('armour') && l.includes('elemental damage'), bands: [[38, 1], [26, 0.82]], below: 0.5 },
  {
    test: (l) => l.includes('%') && has(l, 'armour', 'evasion', 'energy shield'),
    bands: [[90, 1], [55, 0.72]],
    below: 0.45,
  },
  { test: () => true, bands: [], below: 0.78 },
];

/** How strong one modifier line is: its representative number and the share of weight it earns. */
export function rateModStrength(line: string, jewelSlot = false): ModStrength {
  const lower = cleanModLine(line).toLowerCase();
  const numbers = numbersIn(lower);
  if (numbers.length === 0) return { value: 0, factor: 0.85 };
  const value = lower.includes('adds') && numbers.length >= 2 ? (numbers[0] + numbers[1]) / 2 : numbers[0];
  const rule = STRENGTH_RULES.find((r) => r.test(lower, jewelSlot))!;
  const band = rule.bands.find(([threshold]) => value >= threshold);
  return { value, factor: band ? band[1] : rule.below };
}

const STOP_WORDS = new Set(['to', 'of', 'with', 'all', 'the', 'and', 'your', 'increased', 'added', 'maximum', 'chance']);

/** A loose word form of a stat text: no numbers, signs or filler words. */
export function normalizeStatText(text: string): string {
  return text
    .toLowerCase()
    .replace(/[+\-#%().,:0-9]/g, ' ')
    .split(/\s+/)
    .filter((w) => w !== '' && !STOP_WORDS.has(w))
    .join(' ');
}
