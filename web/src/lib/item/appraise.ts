// One item's appraisal: its price, its fit with every build, its grade and the verdict for the player.
import type { BuildPreset, EconomyFeed } from '../documents';
import type { Appraisal, BuildFit, EconomyMatch, Grade, ParsedItem, Trade2Query, UnjudgedItem } from './types';
import { priceSourceSiteName } from '../config';
import { economyLeague } from '../feeds';
import { buildCurrencyQuery, buildUniqueQuery } from './query';
import { fitBuilds } from './fit';
import { atLeastDivines, formatPrice } from './format';
import { gradeItem, isHighRoll } from './grade';
import { lookupEconomy } from './economy';

const plural = (n: number) => (n === 1 ? '' : 's');
const KEEP = new Set(['S+', 'S', 'A']);

export interface Verdict {
  actionLabel: string;
  guidance: string;
}

/** The keep, dump or vendor verdict and its sentence of guidance. */
export function verdictFor(
  item: ParsedItem,
  match: EconomyMatch | null,
  grade: Grade,
  best: BuildFit | null,
  strongCount: number,
  /** The builds that want the item: the same count as the card's "Who Wants This". */
  matchCount: number,
  source = priceSourceSiteName,
): Verdict {
  const letter = grade.letter;
  const il = item.itemLevel;
  if (match) {
    const p = match.price_ex;
    const d = match.divEx;
    const price = formatPrice(p, d);
    if (KEEP.has(letter)) {
      return {
        actionLabel: atLeastDivines(p, d) ? 'JACKPOT — KEEP / SELL' : 'VALUABLE — KEEP / SELL',
        guidance: `Live ${source} floor: ${price} in ${match.league}.`,
      };
    }
    if (letter === 'B' || letter === 'C') {
      const highRoll = isHighRoll(item.rollQualityPct) && p < 8;
      return {
        actionLabel: highRoll ? 'HIGH ROLL — CHECK TRADE2' : 'MID-VALUE — STASH / SELL',
        guidance: `Live ${source} floor: ${price}.`,
      };
    }
    return {
      actionLabel: 'LOW VALUE (<= 3 EX)',
      guidance: `Live ${source} floor: ${price} — Chance Shard or Vaal gamble.`,
    };
  }
  if (best) {
    const title = best.preset.title;
    if (KEEP.has(letter)) {
      const n = strongCount === 0 ? 1 : strongCount;
      return {
        actionLabel: letter === 'A' ? 'KEEP / PRICE CHECK' : 'HIGH-END META — PRICE CHECK',
        guidance: `Strong Patch 1.0 fit for ${n} build${plural(n)} (led by ${title}). Check live Trade2 listings below before pricing.`,
      };
    }
    if (letter === 'B') {
      if (il !== null && il < 68) {
        return {
          actionLabel: 'EARLY MAPS / LEVELING',
          guidance: `Usable early-map / late-campaign piece for ${title} (ilvl ${il}) — equip if an upgrade or drop in a Merchant dump tab.`,
        };
      }
      if (item.openAffixes > 0) {
        const open = item.openAffixes;
        return {
          actionLabel: 'MID-TIER — DUMP TAB',
          guidance: `Matches ${matchCount} build${plural(matchCount)} with ${open} open affix slot${open > 1 ? 's' : ''} — consider crafting or checking live Trade2 comps.`,
        };
      }
      return {
        actionLabel: 'MID-TIER — DUMP TAB',
        guidance: `Matches ${matchCount} build${plural(matchCount)} — good Merchant dump-tab candidate; run Trade2 below if unsure.`,
      };
    }
    if (letter === 'C') {
      if (il !== null && il < 65) {
        return {
          actionLabel: 'CAMPAIGN / LEVELING GEAR',
          guidance: `Decent campaign leveling stats for ${title} (ilvl ${il}), but low mod tiers / base level for endgame trade.`,
        };
      }
      return {
        actionLabel: 'LOW-TIER / BUDGET',
        guidance: `Low-tier fit for ${title} — safe to drop in a cheap dump tab or salvage/vendor.`,
      };
    }
  }
  return {
    actionLabel: 'SAFE TO VENDOR / SALVAGE',
    guidance:
      item.hasSockets || item.quality > 0
        ? 'Low Patch 1.0 meta demand — break down at the Salvage Bench for Shards/Whetstones.'
        : 'Low Patch 1.0 meta demand — safe to vendor for Gold or disenchant.',
  };
}

/** Rarities whose items are judged by their affixes and the builds; any other item needs a price. */
const AFFIX_RARITIES = new Set(['rare', 'magic', 'normal']);

/** Whether the text is of an item not yet identified. */
export function isUnidentified(item: Pick<ParsedItem, 'raw'>): boolean {
  return /^\s*Unidentified\s*$/m.test(item.raw);
}

/** The name the card gives an item it has no price for. */
const nameOf = (item: ParsedItem) => (item.titleName !== '' ? item.titleName : item.displayName);

function withRarity(query: Trade2Query, rarity: string): Trade2Query {
  return { ...query, query: { ...query.query, filters: { type_filters: { filters: { rarity: { option: rarity } } } } } };
}

/** An item the card cannot judge, or null: no economy entry for an item that is not judged by affixes,
 *  or an item not yet identified. */
export function unjudgedItem(item: ParsedItem, match: EconomyMatch | null, economy: EconomyFeed | null | undefined): UnjudgedItem | null {
  if (match) return null;
  const rarity = item.rarity.toLowerCase();
  const unidentified = isUnidentified(item);
  if (!unidentified && AFFIX_RARITIES.has(rarity)) return null;
  const unique = rarity === 'unique';
  // A unique's name line stands above its base; an unidentified unique shows its base alone.
  const uniqueName = unique && item.titleName !== item.baseName ? item.titleName : '';
  const type = item.baseName !== '' ? item.baseName : nameOf(item);
  let query: Trade2Query;
  if (uniqueName !== '') query = buildUniqueQuery(uniqueName, type);
  else if (unique) query = withRarity(buildCurrencyQuery(type), 'unique');
  else query = buildCurrencyQuery(type);
  return { reason: unidentified ? 'unidentified' : 'no-price', uniqueName, type, league: economyLeague(economy), query };
}

/** The grade box and verdict of an item the card cannot judge: no letter, no vendor advice. */
export function unjudgedVerdict(item: ParsedItem, u: UnjudgedItem): { grade: Grade } & Verdict {
  const unidentified = u.reason === 'unidentified';
  return {
    grade: {
      letter: '?',
      numeric: 0,
      headline: unidentified ? 'Unidentified' : 'No Price Data',
      estimate: unidentified ? 'Identify First' : 'Search Trade2',
      reasons: [],
      tone: 'mid',
    },
    actionLabel: unidentified ? 'UNIDENTIFIED' : 'NO PRICE DATA',
    guidance: unidentified ? 'Unidentified — identify to appraise' : `No price data for ${nameOf(item)}`,
  };
}

/** The appraisal of a parsed item against the build list (in the page's order) and the economy document. */
export function appraiseItem(item: ParsedItem, builds: readonly BuildPreset[], economy: EconomyFeed | null | undefined): Appraisal {
  const match = lookupEconomy(item, economy);
  const fits = fitBuilds(item, builds ?? []);
  const unjudged = unjudgedItem(item, match, economy);
  const base = { item, economy: match, rankings: fits.rankings, best: fits.best, unjudged };
  if (unjudged) return { ...base, ...unjudgedVerdict(item, unjudged) };
  const grade = gradeItem(item, match, fits.best, fits.strongCount);
  const { actionLabel, guidance } = verdictFor(item, match, grade, fits.best, fits.strongCount, fits.rankings.length);
  return { ...base, grade, actionLabel, guidance };
}
