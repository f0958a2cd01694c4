// The grade of an item: by market price when the economy knows it, else by how well it serves the builds.
import type { BuildFit, EconomyMatch, Grade, GradeLetter, GradeTone, ParsedItem } from './types';
import { atLeastDivines, formatEstimate, formatPrice } from './format';
import { cleanModLine, rateModStrength } from './rolls';
import { modOfLine } from './fit';
import { gemFacts } from './gem';
import { roundHalfUp } from './numbers';

const ARMOUR_SLOTS = new Set(['body', 'helmet', 'gloves', 'boots']);
const MAX_REASONS = 3;

interface PricedRow {
  when: (p: number, d: number, item: ParsedItem) => boolean;
  letter: GradeLetter;
  numeric: number;
  headline: (item: ParsedItem) => string;
  divineEstimate: boolean;
  /** The first reason, or null when the extras lead (with a stand-in when there are none). */
  lead: string | null;
  empty?: string;
  tone: GradeTone;
}

/** The roll quality from which an item's rolls count as high (worth a look on Trade2). */
export const HIGH_ROLL_PCT = 82;

export const isHighRoll = (rollQualityPct: number | null): boolean => rollQualityPct !== null && rollQualityPct >= HIGH_ROLL_PCT;

const highRoll = (item: ParsedItem) => isHighRoll(item.rollQualityPct);

// prettier-ignore
const PRICED_ROWS: PricedRow[] = [
  { when: (p, d) => atLeastDivines(p, d, 5), letter: 'S+', numeric: 99, headline: () => 'Chase Jackpot', divineEstimate: true, lead: 'T0 Chase', tone: 'jackpot' },
  { when: (p, d) => atLeastDivines(p, d), letter: 'S', numeric: 92, headline: () => 'Divine Tier', divineEstimate: true, lead: '1+ Div Market', tone: 'jackpot' },
  { when: (p) => p >= 30, letter: 'A', numeric: 80, headline: () => 'Strong Trade', divineEstimate: false, lead: 'High Demand', tone: 'strong' },
  { when: (p) => p >= 8, letter: 'B', numeric: 64, headline: () => 'Solid Sell', divineEstimate: false, lead: 'Mid-Value', tone: 'mid' },
  {
    when: (p, _d, item) => p >= 3 || highRoll(item),
    letter: 'C',
    numeric: 46,
    headline: (item) => (highRoll(item) ? 'Check High Roll' : 'Low Value'),
    divineEstimate: false,
    lead: null,
    empty: 'Low Floor',
    tone: 'low',
  },
  {
    when: () => true,
    letter: 'D',
    numeric: 22,
    headline: () => 'Chance Shard / Vaal',
    divineEstimate: false,
    lead: null,
    empty: 'Floor Unique',
    tone: 'trash',
  },
];

function gradePriced(item: ParsedItem, match: EconomyMatch): Grade {
  const p = match.price_ex;
  const d = match.divEx;
  const extras: string[] = [];
  if (item.rollQualityPct !== null) extras.push(`Roll ${item.rollQualityPct}%`);
  if (item.corrupted) extras.push('Corrupted');
  // A gem's level says more of its price than the sockets on it.
  const gem = gemFacts(item);
  if (gem) {
    if (gem.level !== null) extras.push(`Level ${gem.level}`);
  } else if (item.socketCount >= 2) extras.push(`${item.socketCount} Sockets`);
  const row = PRICED_ROWS.find((r) => r.when(p, d, item))!;
  const reasons = row.lead !== null ? [row.lead, ...extras] : extras.length > 0 ? extras : [row.empty!];
  return {
    letter: row.letter,
    numeric: row.numeric,
    headline: row.headline(item),
    estimate: row.divineEstimate ? formatEstimate(p, d) : formatPrice(p, d),
    reasons: reasons.slice(0, MAX_REASONS),
    tone: row.tone,
  };
}

interface LineBonus {
  points: number;
  reason: string | null;
  exempt: boolean;
}

/** The first bonus case a modifier line meets, or null. */
function lineBonus(lower: string, value: number, slot: string): LineBonus | null {
  if (lower.includes('level of') && value >= 2) {
    return { points: value >= 3 ? 10 : 6, reason: `+${roundHalfUp(value)} Skills`, exempt: value >= 3 };
  }
  if (lower.includes('movement speed') && value >= 25) {
    return { points: value >= 30 ? 9 : 5, reason: `${value}% MS`, exempt: value >= 30 };
  }
  if (lower.includes('to spirit') && value >= 30) {
    return { points: value >= 40 ? 9 : 5, reason: `+${value} Spirit`, exempt: value >= 40 && !ARMOUR_SLOTS.has(slot) };
  }
  if (lower.includes('all elemental resistances') && value >= 12) return { points: 5, reason: null, exempt: false };
  if (lower.includes('chaos resistance') && value >= 19) return { points: 4, reason: null, exempt: false };
  if (lower.includes('rarity of items') && value >= 22) return { points: 5, reason: null, exempt: false };
  if (lower.includes('charm slot')) return { points: 6, reason: null, exempt: false };
  return null;
}

const MAX_LINE_BONUS = 14;

interface FitLetterRow {
  min: number;
  letter: GradeLetter;
  headline: (il: number | null) => string;
  estimate: (il: number | null) => string;
  tone: GradeTone;
}

const below = (il: number | null, n: number) => il !== null && il < n;

const FIT_LETTERS: FitLetterRow[] = [
  { min: 90, letter: 'S+', headline: () => 'Endgame Jackpot', estimate: () => 'Endgame BiS', tone: 'jackpot' },
  { min: 80, letter: 'S', headline: () => 'High-End Meta', estimate: () => 'High-End Meta', tone: 'jackpot' },
  { min: 68, letter: 'A', headline: () => 'Strong Trade', estimate: () => 'Strong Trade', tone: 'strong' },
  {
    min: 52,
    letter: 'B',
    headline: (il) => (below(il, 70) ? 'Early Maps' : 'Mid Dump Tab'),
    estimate: (il) => (below(il, 70) ? 'Early Maps' : 'Mid Dump'),
    tone: 'mid',
  },
  {
    min: 36,
    letter: 'C',
    headline: (il) => (below(il, 65) ? 'Leveling Gear' : 'Low-Tier / Budget'),
    estimate: (il) => (below(il, 65) ? 'Leveling Gear' : 'Budget / Dump'),
    tone: 'low',
  },
  { min: -Infinity, letter: 'D', headline: () => 'Vendor / Salvage', estimate: () => 'Vendor / Salvage', tone: 'trash' },
];

function gradeByFit(item: ParsedItem, best: BuildFit, strongCount: number): Grade {
  let points = best.score;
  const jewel = item.inferredSlot === 'jewel';
  let exempt = jewel;
  const reasons: string[] = [];
  const addReason = (r: string) => {
    if (!reasons.includes(r)) reasons.push(r);
  };

  let bonus = 0;
  for (const line of item.modLines) {
    const lower = cleanModLine(line).toLowerCase();
    const b = lineBonus(lower, rateModStrength(line, jewel).value, item.inferredSlot);
    if (!b) continue;
    bonus += b.points;
    if (b.exempt) exempt = true;
    if (b.reason !== null) addReason(b.reason);
  }
  points += Math.min(MAX_LINE_BONUS, bonus);

  const tiers = best.matched.map((m) => modOfLine(item, m.matchedLine)?.tier ?? null).filter((t): t is number => t !== null && t > 0);
  if (tiers.length > 0) {
    const m = tiers.reduce((s, t) => s + t, 0) / tiers.length;
    if (m <= 2.2) {
      points += 10;
      addReason('T1–T2 Rolls');
    } else if (m <= 3.6) {
      points += 2;
      addReason('Mid-High Tiers');
    } else if (m >= 6.5) {
      points -= 22;
      addReason('Low Mod Tiers');
    } else if (m >= 4.8) {
      points -= 14;
      addReason('Low Mod Tiers');
    }
  }

  if (strongCount >= 5) {
    points += 8;
    addReason(`${strongCount} Builds Want`);
  } else if (strongCount >= 2) {
    points += 4;
  }

  if (!item.corrupted && (item.openAffixes === 1 || item.openAffixes === 2) && best.score >= 55 && (item.itemLevel ?? 80) >= 75) {
    points += 5;
    addReason('Exalt Craftable');
  }

  if (item.weaponStats) {
    const q = item.weaponStats.q20TotalDps;
    const shown = roundHalfUp(q);
    let reason: string;
    if (q >= 620) {
      points += 8;
      reason = `${shown} DPS Endgame`;
    } else if (q >= 480) {
      points = Math.min(points, 80);
      reason = `${shown} DPS Maps`;
    } else if (q >= 340) {
      points = Math.min(points, 62);
      reason = `${shown} DPS Mid`;
    } else if (q >= 220) {
      points = Math.min(points, 48);
      reason = `${shown} DPS Leveling`;
    } else {
      points = Math.min(points, 34);
      reason = `${shown} DPS Low`;
    }
    const at = reasons.indexOf(reason);
    if (at >= 0) reasons.splice(at, 1);
    reasons.unshift(reason);
  }

  const il = item.itemLevel;
  if (il !== null && !exempt) {
    if (il < 55) {
      points = Math.min(points, 48);
      addReason(`ilvl ${il} Campaign`);
    } else if (il < 70) {
      points = Math.min(points, 64);
      addReason(`ilvl ${il} Early Maps`);
    } else if (il >= 81) {
      points += 4;
      addReason(`ilvl ${il} Base`);
    }
  }

  const numeric = Math.min(99, Math.max(5, roundHalfUp(points)));
  const n = best.matched.length;
  const shownReasons = reasons.length > 0 ? reasons.slice(0, MAX_REASONS) : [`${n} Meta Mod${n === 1 ? '' : 's'}`];
  const row = FIT_LETTERS.find((r) => numeric >= r.min)!;
  return {
    letter: row.letter,
    numeric,
    headline: row.headline(il),
    estimate: row.estimate(il),
    reasons: shownReasons,
    tone: row.tone,
  };
}

/** The grade of an item from its economy match, else from its best build fit. */
export function gradeItem(item: ParsedItem, match: EconomyMatch | null, best: BuildFit | null, strongCount: number): Grade {
  if (match) return gradePriced(item, match);
  if (!best) {
    return {
      letter: 'D',
      numeric: 15,
      headline: 'Vendor / Salvage',
      estimate: 'Vendor / Shards',
      reasons: ['No Meta Fit'],
      tone: 'trash',
    };
  }
  return gradeByFit(item, best, strongCount);
}
