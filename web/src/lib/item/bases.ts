// Base advice for white and blue items: a base a Chance Orb can turn into a valuable unique, and a
// high item-level base for endgame crafting, most of all one that builds of the list use.
import type { BuildPreset, ChanceBase, EconomyFeed } from '../documents';
import type { Grade, GradeTone, ParsedItem } from './types';
import { appraisalDivineEx, queryLeague, shopDivineEx } from '../feeds';
import { atLeastDivines, formatPrice } from './format';
import { roundHalfUp } from './numbers';
import { buildBaseQuery, tradeSearchLink } from './query';

export interface BaseAdvice {
  chanceTarget: ChanceBase | null;
  craftBuilds: BuildPreset[];
  /** The base the craft builds use, as they write it (the item's base name when none does). */
  craftBase: string;
  headline: string;
  guidance: string;
  grade: Grade;
}

/** How many craft builds the panel lists. */
export const SHOWN_CRAFT_BUILDS = 6;

const norm = (v: unknown) => (typeof v === 'string' ? v.trim().toLowerCase() : '');
const isPrice = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v >= 0;

/** The feed's chance bases that can be used: a base, a target and a price; an entry without its divine
 *  price gets the exalted price converted. */
function chanceBasesOf(economy: EconomyFeed | null | undefined, divineEx: number): ChanceBase[] {
  const list: unknown = economy?.chance_bases;
  if (!Array.isArray(list)) return [];
  const out: ChanceBase[] = [];
  for (const c of list as unknown[]) {
    if (typeof c !== 'object' || c === null) continue;
    const { base, top_unique, price_ex, price_div } = c as Record<string, unknown>;
    if (typeof base !== 'string' || typeof top_unique !== 'string' || top_unique.trim() === '' || !isPrice(price_ex)) continue;
    const div = isPrice(price_div) ? price_div : divineEx > 0 ? price_ex / divineEx : 0;
    out.push({ base, top_unique, price_ex, price_div: div });
  }
  return out;
}

/** Whether an item's lower-cased base name is a build's base. A magic item's one name line carries its
 *  affix words around the base ("vigorous amethyst ring of the lost"), so there the base may also stand
 *  between a prefix word and an "of" suffix. */
function namesBase(name: string, base: string, magic: boolean): boolean {
  if (base === '') return false;
  if (name === base) return true;
  if (!magic) return false;
  return name.endsWith(` ${base}`) || name.startsWith(`${base} of `) || name.includes(` ${base} of `);
}

/** The first base of the build's slots that the item's name is, as the build writes it, or null. */
function usedBase(build: BuildPreset, name: string, magic: boolean): string | null {
  const slots: unknown = build?.slots;
  if (!Array.isArray(slots)) return null;
  for (const s of slots as unknown[]) {
    if (typeof s !== 'object' || s === null) continue;
    for (const b of [(s as Record<string, unknown>).base, (s as Record<string, unknown>).secondary_base]) {
      if (typeof b === 'string' && namesBase(name, norm(b), magic)) return b.trim();
    }
  }
  return null;
}

const s = (n: number) => (n === 1 ? '' : 's');

/** The advice for a normal or magic item, or null when it has none. */
export function findBaseAdvice(item: ParsedItem, economy: EconomyFeed | null | undefined, builds: readonly BuildPreset[]): BaseAdvice | null {
  const rarity = item.rarity.toLowerCase();
  if (rarity !== 'normal' && rarity !== 'magic') return null;
  const base = norm(item.baseName);
  const L = item.itemLevel;
  const D = appraisalDivineEx(economy);

  const target = rarity === 'normal' && !item.corrupted && base !== '' ? (chanceBasesOf(economy, D).find((c) => norm(c.base) === base) ?? null) : null;
  const craftBuilds: BuildPreset[] = [];
  let craftBase = item.baseName.trim();
  if (!item.corrupted && L !== null && L >= 80 && base !== '') {
    for (const b of builds) {
      const used = usedBase(b, base, rarity === 'magic');
      if (used === null) continue;
      if (craftBuilds.length === 0) craftBase = used;
      craftBuilds.push(b);
    }
  }
  const k = craftBuilds.length;
  if (!target && k === 0 && (item.corrupted || L === null || L < 81)) return null;

  if (target) {
    const jackpot = atLeastDivines(target.price_ex, D, 50);
    const strong = atLeastDivines(target.price_ex, D, 5);
    const [letter, numeric, tone]: [Grade['letter'], number, GradeTone] = jackpot ? ['S', 88, 'jackpot'] : strong ? ['A', 76, 'strong'] : ['B', 62, 'mid'];
    const reasons = [`Target ${roundHalfUp(target.price_div)} Div`];
    if (L) reasons.push(`ilvl ${L}`);
    if (k > 0) reasons.push(`${k} Craft Builds`);
    return {
      chanceTarget: target,
      craftBuilds,
      craftBase,
      headline: `CHANCE ORB BASE → ${target.top_unique}`,
      guidance:
        `Keep Normal white "${target.base}" bases — Chance Orbs can roll ${target.top_unique} (${formatPrice(target.price_ex, D)}).` +
        (k > 0 ? ` Also an ilvl ${L} crafting base for ${k} builds.` : ''),
      grade: { letter, numeric, headline: 'Chance Orb Base', estimate: `→ ${target.top_unique}`, reasons, tone },
    };
  }

  const meta = k >= 2 && L! >= 82;
  return {
    chanceTarget: null,
    craftBuilds,
    craftBase,
    headline: `ILVL ${L} ENDGAME CRAFTING BASE`,
    guidance:
      k > 0
        ? `Top-tier ilvl ${L} base used by ${k} Patch 1.0 build${s(k)} (led by ${craftBuilds[0].title}) — eligible for T1 endgame affixes.`
        : `High ilvl ${L} base — eligible for T1 endgame crafting or Recombinator fodder.`,
    grade: {
      letter: meta ? 'A' : 'B',
      numeric: meta ? 74 : 58,
      headline: 'Endgame Craft Base',
      estimate: k >= 2 ? 'Meta Craft Base' : 'Keep to Craft',
      reasons: [`ilvl ${L} Base`, k > 0 ? `${k} Meta Build${s(k)}` : 'T1 Eligible'],
      tone: meta ? 'strong' : 'mid',
    },
  };
}

/** The browser search for normal bases of the item's type at its item level or above. */
export function baseTradeLink(item: ParsedItem, economy: EconomyFeed | null | undefined): string {
  return tradeSearchLink(queryLeague(economy), buildBaseQuery(item));
}

/** The chance target's line in the panel: "{unique} · {price}" (240 exalted per divine without a price). */
export function chanceTargetLine(target: ChanceBase, economy: EconomyFeed | null | undefined): string {
  return `${target.top_unique} · ${formatPrice(target.price_ex, shopDivineEx(economy))}`;
}
