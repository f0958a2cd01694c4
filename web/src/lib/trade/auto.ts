// When a new appraisal queries Trade2 by itself, and the auto-trade toggle.
import type { GradeLetter, TradeStatFilter } from '../item/types';
import type { AutoTradeMode } from '../settings/restore';

export type { AutoTradeMode };

/** What decides the automatic query of a new appraisal. */
export interface AutoQueryInput {
  mode: AutoTradeMode;
  /** Only a rare's card queries by itself (not a waystone, a base-advice item, a priced or an unjudged item). */
  excluded: boolean;
  /** The appraisal's own grade letter (not one the card shows in its place). */
  grade: GradeLetter;
  weapon: boolean;
  rows: readonly TradeStatFilter[];
}

const AUTO_GRADES: readonly GradeLetter[] = ['S+', 'S', 'A'];

const enabledCount = (rows: readonly TradeStatFilter[]) => rows.filter((r) => r.enabled).length;

/** The auto-run flag handed to focusBuild after a new appraisal. */
export function autoRunFlag(input: AutoQueryInput): boolean {
  if (input.excluded || input.mode !== 'as-only') return false;
  if (!AUTO_GRADES.includes(input.grade)) return false;
  return input.weapon || enabledCount(input.rows) >= 2;
}

/** Whether focusing a build runs the comparison: the flag, and weapon stats or an enabled row. */
export function focusRunsQuery(autoRun: boolean, weapon: boolean, rows: readonly TradeStatFilter[]): boolean {
  return autoRun && (weapon || enabledCount(rows) > 0);
}

export function nextAutoTradeMode(mode: string): AutoTradeMode {
  return mode === 'as-only' ? 'manual' : 'as-only';
}

export const AUTO_TRADE_TOGGLE: Record<AutoTradeMode, { label: string; tooltip: string }> = {
  'as-only': {
    label: 'Auto-Trade: A/S',
    tooltip: 'Auto-queries GGG Trade2 only on A/S/S+ rares (never wastes rate limits on C/D dump trash). Click for pure 0ms Stash Sweep mode.',
  },
  manual: {
    label: '⚡ Sweep: 0ms Local',
    tooltip: 'Stash Sweep Mode: 0ms unlimited Ctrl+D local grading with zero automatic GGG Trade2 calls. Click Query Trade2 manually on keepers.',
  },
};
