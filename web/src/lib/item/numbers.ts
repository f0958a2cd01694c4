// Number helpers shared by the item engine.

/** Rounded to a whole number, halves up. */
export function roundHalfUp(x: number): number {
  return Math.round(x);
}

/** Rounded to one decimal as round(x × 10) ÷ 10, halves up. */
export function round1(x: number): number {
  return Math.round(x * 10) / 10;
}

/** A number written with exactly one decimal ("3.0"). */
export function oneDecimal(x: number): string {
  return round1(x).toFixed(1);
}

/** A whole number as the game prints it: a digit run, or digit groups with thousands commas ("1,043").
 *  A comma followed by anything but exactly three digits ends the number. */
export const WHOLE = String.raw`(?:\d{1,3}(?:,\d{3})+(?!\d)|\d+)`;
/** A whole number with an optional decimal part. */
export const DECIMAL = String.raw`${WHOLE}(?:\.\d+)?`;

const DECIMAL_RE = new RegExp(DECIMAL, 'g');

/** A number's text (digits, thousands commas, decimal part) read as a number; null when it is not finite
 *  (an absurdly long run). */
export function finiteOrNull(text: string | undefined): number | null {
  if (text === undefined) return null;
  const n = Number(text.replace(/,/g, ''));
  return Number.isFinite(n) ? n : null;
}

/** Every unsigned number (digits, thousands commas, an optional decimal part) in a text, left to right;
 *  runs too long to be finite are left out. */
export function numbersIn(text: string): number[] {
  const out: number[] = [];
  for (const m of text.matchAll(DECIMAL_RE)) {
    const n = finiteOrNull(m[0]);
    if (n !== null) out.push(n);
  }
  return out;
}

/** A finite number, or the fallback. */
export function num(v: unknown, fallback = 0): number {
  return typeof v === 'number' && Number.isFinite(v) ? v : fallback;
}
