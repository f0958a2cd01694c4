// Waystone safety: the waystone's figures, its dangerous modifiers (the active build's own warnings
// first, then a fixed table), the verdict and the grade for running it.
import type { BuildPreset } from '../documents';
import type { Grade, GradeTone, ParsedItem } from './types';
import { cleanModLine } from './rolls';
import { finiteOrNull } from './numbers';
import type { ChipTone, PanelChip } from './chips';

export type WaystoneSeverity = 'brick' | 'high' | 'caution';
export type WaystoneVerdict = 'SAFE' | 'CAUTION' | 'HIGH RISK' | 'BRICK';

export interface WaystonePattern {
  pattern: RegExp;
  severity: Exclude<WaystoneSeverity, 'brick'>;
  label: string;
  why: string;
}

const CRIT_RE =
  /critical hit chance.*critical damage bonus|increased monster critical|monster critical damage bonus|^(?:monsters have )?\d+% increased critical hit chance/i;
const CRIT_CHANCE_RE = /critical hit chance/i;
const CRIT_BONUS_RE = /critical damage bonus/i;

/** The two lines of the monsters' critical modifier, next to each other in either order. */
function critHalves(a: string, b: string): boolean {
  if (!CRIT_RE.test(a) || !CRIT_RE.test(b)) return false;
  const chance = (l: string) => CRIT_CHANCE_RE.test(l) && !CRIT_BONUS_RE.test(l);
  const bonus = (l: string) => CRIT_BONUS_RE.test(l) && !CRIT_CHANCE_RE.test(l);
  return (chance(a) && bonus(b)) || (bonus(a) && chance(b));
}

/** Tried in order against each cleaned modifier line; only a build's warnings can brick a waystone. */
// prettier-ignore
export const waystonePatterns: readonly WaystonePattern[] = [
  { pattern: /cannot be leeched/i, severity: 'high', label: 'No Leech', why: 'Disables Life & Mana Leech sustain — bring emergency flasks or reroll on leech builds.' },
  { pattern: /less recovery rate of life and energy shield/i, severity: 'high', label: 'Less Recovery Rate', why: 'Cuts Life/ES regen, leech, and flask recovery sharply in prolonged boss fights.' },
  { pattern: /players have -\d+% to (?:all )?maximum resistances/i, severity: 'high', label: '-Max Resistances', why: 'Significantly increases incoming elemental damage — dangerous with extra elemental mods.' },
  { pattern: /cursed with elemental weakness/i, severity: 'caution', label: 'Elemental Weakness Curse', why: 'Requires +15–20% overcapped Fire/Cold/Lightning Res or Curse Immunity.' },
  { pattern: /cursed with temporal chains/i, severity: 'caution', label: 'Temporal Chains', why: 'Slows action & movement speed across the entire map.' },
  { pattern: /penetrates? \d+% elemental resistances/i, severity: 'high', label: 'Elemental Penetration', why: 'Ignores a chunk of your elemental resistance cap on every monster hit.' },
  { pattern: /gain \d+% of damage as extra chaos damage/i, severity: 'high', label: 'Extra Chaos Damage', why: 'Spiky hits if your Chaos Resistance is below 50–75%.' },
  // The game writes these lines as "... of Damage as Extra Fire"; the word order of the older wording is kept too.
  { pattern: /extra damage as (fire|cold|lightning)|damage as extra (fire|cold|lightning)/i, severity: 'caution', label: 'Extra Elemental Damage', why: 'Stacking multiple extra-damage mods can one-shot through moderate EHP.' },
  // One modifier, on one line or on two: "Monsters have #% increased Critical Hit Chance" and "+#% to
  // Monster Critical Damage Bonus".
  { pattern: CRIT_RE, severity: 'caution', label: 'Monster Crit', why: 'High spike damage unless you run crit-damage reduction or high EHP.' },
  { pattern: /monsters have \+?\d+%.*armour|monsters are armoured|additional physical damage reduction/i, severity: 'caution', label: 'Monster Phys Mitigation', why: 'Slows down pure Physical builds without Armour Break.' },
  { pattern: /monsters have \+?\d+%.*ailment threshold|monster ailment threshold|chance to avoid elemental ailments/i, severity: 'caution', label: 'Ailment Resistance', why: 'Harder to Freeze, Ignite, or Shock bosses.' },
];

export interface WaystoneFlag {
  modLine: string;
  severity: WaystoneSeverity;
  label: string;
  why: string;
  fromBuild: boolean;
}

export interface WaystoneCheck {
  tier: number | null;
  waystoneDropPct: number | null;
  itemRarityPct: number | null;
  packSizePct: number | null;
  revives: number | null;
  verdict: WaystoneVerdict;
  flags: WaystoneFlag[];
  grade: Grade;
}

export function isWaystone(item: ParsedItem): boolean {
  return item.itemClass.toLowerCase().includes('waystone') || item.baseName.toLowerCase().includes('waystone') || item.raw.includes('Waystone Tier:');
}

// (the warning's text contains, the line contains one of)
const WARNING_PAIRS: readonly [string, string[]][] = [
  ['leeched', ['leeched']],
  ['elemental weakness', ['elemental weakness']],
  ['temporal chains', ['temporal chains']],
  ['enfeeble', ['enfeeble']],
  ['maximum res', ['maximum res']],
  ['less recovery', ['less recovery']],
  ['cannot regenerate', ['cannot regenerate']],
  ['armour', ['physical damage reduction', 'armour']],
  ['crit', ['critical']],
  ['ailment', ['ailment']],
  ['chaos', ['extra chaos']],
  ['penetrate', ['penetrate']],
  ['stun', ['stun']],
];

/** Whether a build's warning text and a cleaned modifier line name the same danger. */
export function buildWarningMatches(warningMod: string, line: string): boolean {
  const w = warningMod.toLowerCase();
  const l = line.toLowerCase();
  return WARNING_PAIRS.some(([inWarning, inLine]) => w.includes(inWarning) && inLine.some((t) => l.includes(t)));
}

interface Warning {
  mod: string;
  severity: WaystoneSeverity;
  why: string;
}

function severityOf(text: string): WaystoneSeverity {
  const s = text.toLowerCase();
  return s.includes('brick') ? 'brick' : s.includes('high') ? 'high' : 'caution';
}

/** The active build's warnings as usable records: one without a text to match is skipped; a missing
 *  severity reads as a caution and a missing reason as no text. */
function buildWarnings(build: BuildPreset | null | undefined): Warning[] {
  const list: unknown = build?.waystone_warnings;
  if (!Array.isArray(list)) return [];
  const out: Warning[] = [];
  for (const w of list as unknown[]) {
    if (typeof w !== 'object' || w === null) continue;
    const { mod, severity, why } = w as Record<string, unknown>;
    if (typeof mod !== 'string' || mod.trim() === '') continue;
    out.push({ mod, severity: severityOf(typeof severity === 'string' ? severity : ''), why: typeof why === 'string' ? why : '' });
  }
  return out;
}

const SEVERITY_ORDER: Record<WaystoneSeverity, number> = { brick: 0, high: 1, caution: 2 };

function figure(raw: string, pattern: RegExp): number | null {
  return finiteOrNull(pattern.exec(raw)?.[1]);
}

type FigureKey = 'tier' | 'waystoneDropPct' | 'itemRarityPct' | 'packSizePct';

const FIGURES: readonly [key: FigureKey, text: (n: number) => string, tone: ChipTone][] = [
  ['tier', (n) => `Tier ${n}`, 'gold'],
  ['waystoneDropPct', (n) => `+${n}% Waystone`, 'good'],
  ['itemRarityPct', (n) => `+${n}% Rarity`, 'gold'],
  ['packSizePct', (n) => `+${n}% Pack Size`, 'blue'],
];

/** The figures present and not 0, with their chip tones. */
function presentFigures(check: Pick<WaystoneCheck, FigureKey>): PanelChip[] {
  const out: PanelChip[] = [];
  for (const [key, text, tone] of FIGURES) {
    const n = check[key];
    if (n) out.push({ text: text(n), tone, ...(key === 'tier' ? { bold: true } : {}) });
  }
  return out;
}

const MAX_REASONS = 3;

function gradeFor(verdict: WaystoneVerdict, figures: string[], highCount: number, juiced: boolean): Grade {
  const g = (letter: Grade['letter'], numeric: number, headline: string, estimate: string, reasons: string[], tone: GradeTone): Grade => ({
    letter,
    numeric,
    headline,
    estimate,
    reasons: reasons.slice(0, MAX_REASONS),
    tone,
  });
  const orClean = figures.length > 0 ? figures : ['Clean Mods'];
  switch (verdict) {
    case 'BRICK':
      return g('D', 18, 'Brick — Reroll / Trade', 'Do Not Run', ['Build Brick Mod', ...figures], 'trash');
    case 'HIGH RISK':
      return g('C', 48, 'High Risk Waystone', `${highCount} Hazard${highCount === 1 ? '' : 's'}`, figures, 'low');
    case 'CAUTION':
      return g('B', 66, 'Runnable (Watch Mods)', 'Safe w/ Care', figures, 'mid');
    default:
      return juiced ? g('S', 90, 'Juiced & Safe', 'Juice / Run Now', orClean, 'jackpot') : g('A', 80, 'Safe to Run', '0 Danger Mods', orClean, 'strong');
  }
}

/** The waystone's check against the active build, or null for any other item. */
export function checkWaystone(item: ParsedItem, activeBuild: BuildPreset | null | undefined): WaystoneCheck | null {
  if (!isWaystone(item)) return null;
  const raw = item.raw;
  // The tier from its own line, else from the base line "Waystone (Tier 14)".
  const tier = figure(raw, /Waystone Tier:\s*(\d+)/i) ?? figure(raw, /^Waystone \(Tier\s*(\d+)\)/im);
  const waystoneDropPct = figure(raw, /Waystone Drop Chance:\s*\+?(\d+)%/i);
  const itemRarityPct = figure(raw, /Item Rarity:\s*\+?(\d+)%/i);
  const packSizePct = figure(raw, /Monster Pack Size:\s*\+?(\d+)%/i) ?? figure(raw, /^Pack Size:\s*\+?(\d+)%/im);
  const revives = figure(raw, /Revives Available:\s*(\d+)/i);

  const warnings = buildWarnings(activeBuild);
  const flags: WaystoneFlag[] = [];
  // The flag of the line before, while the next line may still be its second half.
  let previous: { line: string; flag: WaystoneFlag | null } | null = null;
  for (const rawLine of item.modLines) {
    const modLine = cleanModLine(rawLine);
    if (modLine === '') continue;
    const w = warnings.find((x) => buildWarningMatches(x.mod, modLine));
    const row = w ? undefined : waystonePatterns.find((p) => p.pattern.test(modLine));
    const flag: WaystoneFlag | null = w
      ? { modLine, severity: w.severity, label: w.mod, why: w.why, fromBuild: true }
      : row
        ? { modLine, severity: row.severity, label: row.label, why: row.why, fromBuild: false }
        : null;
    const prev = previous?.flag;
    if (flag && prev && prev.label === flag.label && prev.fromBuild === flag.fromBuild && critHalves(previous!.line, modLine)) {
      // The second line of a two-line modifier: one danger, one flag.
      prev.modLine = `${prev.modLine}, ${modLine}`;
      previous = null;
      continue;
    }
    if (flag) flags.push(flag);
    previous = { line: modLine, flag };
  }
  // Array sort is stable: flags of one severity keep the order of their lines.
  flags.sort((a, b) => SEVERITY_ORDER[a.severity] - SEVERITY_ORDER[b.severity]);

  const count = (s: WaystoneSeverity) => flags.filter((f) => f.severity === s).length;
  const highCount = count('high');
  const verdict: WaystoneVerdict = count('brick') > 0 ? 'BRICK' : highCount > 0 ? 'HIGH RISK' : count('caution') >= 2 ? 'CAUTION' : 'SAFE';
  const juiced = (tier ?? 0) >= 14 && ((waystoneDropPct ?? 0) >= 120 || (itemRarityPct ?? 0) >= 60);
  const figures = presentFigures({ tier, waystoneDropPct, itemRarityPct, packSizePct }).map((c) => c.text);
  return {
    tier,
    waystoneDropPct,
    itemRarityPct,
    packSizePct,
    revives,
    verdict,
    flags,
    grade: gradeFor(verdict, figures, highCount, juiced),
  };
}

/** The waystone panel's chips: figures present and not 0, and the revives whenever they were read. */
export function waystoneChips(check: WaystoneCheck): PanelChip[] {
  const chips = presentFigures(check);
  if (check.revives !== null) chips.push({ text: `${check.revives} Revives`, tone: 'muted' });
  return chips;
}

/** A flag's badge: its severity, with "· Build" for a build warning (shown in capitals). */
export function flagBadge(flag: WaystoneFlag): string {
  return flag.fromBuild ? `${flag.severity} · Build` : flag.severity;
}

/** The green box shown when nothing is flagged. */
export function noFlagsText(activeBuild: BuildPreset | null | undefined): string {
  const title = typeof activeBuild?.title === 'string' && activeBuild.title !== '' ? activeBuild.title : 'your build';
  return `Zero brick or danger mods detected for ${title} — safe to run!`;
}
