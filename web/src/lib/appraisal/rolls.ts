// Colour steps of roll percentages on the card.
import type { Tone } from '../tones';

/** A roll chip: strong green from 95, green from 75, gold from 45, neutral below. */
export function rollChipTone(pct: number): Tone {
  if (pct >= 95) return 'best';
  if (pct >= 75) return 'good';
  if (pct >= 45) return 'gold';
  return 'neutral';
}

/** A roll bar: green from 80, gold from 45, grey below. */
export function rollBarTone(pct: number): 'good' | 'gold' | 'muted' {
  if (pct >= 80) return 'good';
  if (pct >= 45) return 'gold';
  return 'muted';
}
