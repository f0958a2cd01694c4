// Which grade, panel and verdict the card shows: the first that applies of the waystone check, the base
// advice, (for the grade) a magic base's craft grade, then the appraisal's own (the price panel for an
// economy match, the no-price panel for an item it cannot judge, else the guidance panel).
import type { Appraisal, Grade } from '../item/types';
import type { CraftPotential } from '../item/craft';
import { dpsChangeChip } from '../item/weapon';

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

/** The card's case: which panel it shows, and (for 'rare', an item the build fits judge) the guidance
 *  panel, the active build's line and the rare comparison. */
export type CardCase = 'waystone' | 'base-advice' | 'price' | 'no-price' | 'rare';

export interface CardInputs {
  appraisal: Appraisal;
  waystone: WaystoneCheckLike | null;
  baseAdvice: BaseAdviceLike | null;
  /** The craft grade of a magic base with high potential, when there is one. */
  magicGrade: Grade | null;
  /** The craft-potential box, when the guidance panel shows one. */
  craftPotential?: Pick<CraftPotential, 'tier'> | null;
  /** The weapon's change in DPS over the saved weapon, in percent; null without one. */
  dpsChangePct?: number | null;
}

export function shownGrade(c: CardInputs): Grade {
  return c.waystone?.grade ?? c.baseAdvice?.grade ?? c.magicGrade ?? c.appraisal.grade;
}

export function cardCase(c: Pick<CardInputs, 'appraisal' | 'waystone' | 'baseAdvice'>): CardCase {
  if (c.waystone) return 'waystone';
  if (c.baseAdvice) return 'base-advice';
  if (c.appraisal.economy) return 'price';
  if (c.appraisal.unjudged) return 'no-price';
  return 'rare';
}

/** Verdicts that tell the player to sell the item to a vendor or break it down. */
const DISCARD_LABELS = new Set(['SAFE TO VENDOR / SALVAGE', 'LOW-TIER / BUDGET']);

export interface CardVerdict {
  label: string;
  /** The guidance panel's sentence. */
  guidance: string;
}

/** The verdict chip and the guidance sentence, in agreement with the grade and the panels the card
 *  shows: a magic base graded for crafting is kept to craft, and an upgrade over the saved weapon or a
 *  base worth crafting is never told to be vendored. */
export function cardVerdict(c: CardInputs): CardVerdict {
  const a = c.appraisal;
  const own = { label: a.actionLabel, guidance: a.guidance };
  switch (cardCase(c)) {
    case 'waystone':
      return { label: `WAYSTONE · ${c.waystone!.verdict}`, guidance: a.guidance };
    case 'base-advice':
      return { label: c.baseAdvice!.headline, guidance: a.guidance };
    case 'price':
    case 'no-price':
      return own;
  }
  if (c.magicGrade) {
    return {
      label: 'CRAFT BASE — KEEP',
      guidance: 'Endgame magic base worth crafting on — keep it for a Greater Essence or Regal Orb (see Craft Potential below).',
    };
  }
  if (!DISCARD_LABELS.has(a.actionLabel)) return own;
  const pct = c.dpsChangePct;
  if (pct !== null && pct !== undefined && pct > 0) {
    return {
      label: 'DPS UPGRADE — EQUIP / KEEP',
      guidance: `${dpsChangeChip(pct).text} over your saved weapon — equip it, or check live Trade2 listings before selling.`,
    };
  }
  const tier = c.craftPotential?.tier;
  if (tier === 'high' || tier === 'mid') {
    return {
      label: 'CRAFT FIRST — KEEP',
      guidance: 'Worth a craft before you judge it as-is — see Craft Potential below.',
    };
  }
  return own;
}
