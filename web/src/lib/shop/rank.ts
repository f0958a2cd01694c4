// Scoring of the shop's listings against the build's slot: power in percent of the guide target, the
// matched, extra and missing lines, the best-buy frontier and the display order.
import type { BuildSlot, SlotAffix } from '../documents';
import { listingModMatchesAffix } from '../item/matching';
import { num, roundHalfUp } from '../item/numbers';
import { strings } from '../record';
import type { TradeListing } from '../trade/result';
import { byWeight } from '../trade/unique';

export interface MatchedMod {
  mod: string;
  weight: number;
  affixLabel: string;
}

export interface MissingMod {
  label: string;
  weight: number;
  affix: string;
}

export interface RankedListing {
  listing: TradeListing;
  displayName: string;
  powerPct: number;
  matchedMods: MatchedMod[];
  extraMods: string[];
  missingMods: MissingMod[];
  isBestBuy: boolean;
  runesNormalized: boolean;
}

export const MIN_POWER = 25;
export const MAX_POWER = 118;
const FALLBACK_TARGET = 220;

/** 0.85 of the five heaviest affixes' weights, or 220 when they weigh nothing. */
export function guideTarget(sorted: readonly SlotAffix[]): number {
  const sum = sorted.slice(0, 5).reduce((s, a) => s + num(a.weight), 0);
  const target = 0.85 * sum;
  return target === 0 ? FALLBACK_TARGET : target;
}

export function listingDisplayName(l: Pick<TradeListing, 'name' | 'type_line'>): string {
  const parts = [l.name, l.type_line].filter((p) => typeof p === 'string' && p !== '');
  return parts.length > 0 ? parts.join(' · ') : 'Listed Rare';
}

function scoreListing(listing: TradeListing, affixes: readonly SlotAffix[], target: number): RankedListing {
  const taken = new Set<string>();
  const matched: MatchedMod[] = [];
  const extra: string[] = [];
  // Socketed runes never count: the listing is compared on its own modifiers.
  for (const line of [...strings(listing.implicit_mods), ...strings(listing.explicit_mods), ...strings(listing.enchant_mods)]) {
    let best: SlotAffix | null = null;
    for (const a of affixes) {
      const label = String(a.label ?? '');
      if (taken.has(label.toLowerCase()) || !listingModMatchesAffix(line, label)) continue;
      if (best === null || num(a.weight) > num(best.weight)) best = a;
    }
    if (best) {
      taken.add(String(best.label).toLowerCase());
      matched.push({ mod: line, weight: num(best.weight), affixLabel: best.label });
    } else {
      extra.push(line);
    }
  }
  const sockets = num(listing.sockets);
  const dps = num(listing.dps);
  const score = matched.reduce((s, m) => s + m.weight, 0) + (sockets >= 2 ? 18 : sockets === 1 ? 8 : 0) + (dps > 0 ? Math.min(95, dps / 9) : 0);
  const powerPct = Math.min(MAX_POWER, Math.max(MIN_POWER, roundHalfUp((score / target) * 100)));
  return {
    listing,
    displayName: listingDisplayName(listing),
    powerPct,
    matchedMods: byWeight(matched),
    extraMods: extra.slice(0, 3),
    missingMods: affixes
      .filter((a) => !taken.has(String(a.label ?? '').toLowerCase()))
      .slice(0, 3)
      .map((a) => ({ label: a.label, weight: num(a.weight), affix: a.affix })),
    isBestBuy: false,
    runesNormalized: strings(listing.rune_mods).length > 0,
  };
}

const price = (r: RankedListing): number => r.listing.price_ex ?? Infinity;

/** Stable sort by a comparison (ties keep the input order). */
function stableSort<T>(items: readonly T[], cmp: (a: T, b: T) => number): T[] {
  return items
    .map((item, i) => ({ item, i }))
    .sort((x, y) => cmp(x.item, y.item) || x.i - y.i)
    .map((x) => x.item);
}

/** The listings scored against the slot, best buys marked, strongest first. A listing without a usable
 *  price cannot be placed on the frontier and is left out. */
export function rankShopListings(listings: readonly TradeListing[], slot: BuildSlot): RankedListing[] {
  const affixes = byWeight((Array.isArray(slot.affixes) ? slot.affixes : []).filter((a) => typeof a === 'object' && a !== null));
  const target = guideTarget(affixes);
  const scored = listings
    .filter((l) => typeof l === 'object' && l !== null && typeof l.price_ex === 'number' && Number.isFinite(l.price_ex))
    .map((l) => scoreListing(l, affixes, target));

  let bestPower = -1;
  for (const r of stableSort(scored, (a, b) => price(a) - price(b) || b.powerPct - a.powerPct)) {
    if (r.powerPct > bestPower) {
      r.isBestBuy = true;
      bestPower = r.powerPct;
    }
  }
  return stableSort(scored, (a, b) => b.powerPct - a.powerPct || price(a) - price(b));
}

/** The best buys, cheapest first. */
export function bestBuys(ranked: readonly RankedListing[]): RankedListing[] {
  return stableSort(
    ranked.filter((r) => r.isBestBuy),
    (a, b) => price(a) - price(b),
  );
}

/** "{amount} Div", "{amount} Ex", or the amount with the currency as the service wrote it. */
export function listingPriceText(l: Pick<TradeListing, 'amount' | 'currency'>): string {
  const unit = l.currency === 'divine' ? 'Div' : l.currency === 'exalted' ? 'Ex' : l.currency;
  return `${l.amount ?? ''} ${unit}`;
}

export type PowerTone = 'strong' | 'good' | 'plain';

/** A card's power: green from 100, gold from 88. */
export function powerTone(pct: number): PowerTone {
  return pct >= 100 ? 'strong' : pct >= 88 ? 'good' : 'plain';
}
