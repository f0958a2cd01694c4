// Which grade and which panel the card shows: the first that applies of the waystone check, the base
// advice, (for the grade) a magic base's craft grade, then the appraisal's own (the price panel for an
// economy match, else the guidance panel).
import type { Appraisal, Grade } from '../item/types';

/** What the card needs of a waystone check. */
export interface WaystoneCheckLike {
  grade: Grade;
  verdict: string;
}

/** What the card needs of a base advice. */
export interface BaseAdviceLike {
  grade: Grade;
  headline: string;
}

export type PanelCase = 'waystone' | 'base-advice' | 'price' | 'guidance';

export interface CardInputs {
  appraisal: Appraisal;
  waystone: WaystoneCheckLike | null;
  baseAdvice: BaseAdviceLike | null;
  /** The craft grade of a magic base with high potential, when there is one. */
  magicGrade: Grade | null;
}

export function shownGrade(c: CardInputs): Grade {
  return c.waystone?.grade ?? c.baseAdvice?.grade ?? c.magicGrade ?? c.appraisal.grade;
}

export function panelCase(c: CardInputs): PanelCase {
  if (c.waystone) return 'waystone';
  if (c.baseAdvice) return 'base-advice';
  if (c.appraisal.economy) return 'price';
  return 'guidance';
}

/** The verdict chip's text. */
export function verdictLabel(c: CardInputs): string {
  if (c.waystone) return `WAYSTONE · ${c.waystone.verdict}`;
  if (c.baseAdvice) return c.baseAdvice.headline;
  return c.appraisal.actionLabel;
}
