// The reply of a Trade2 search as the page takes it, the record the page makes when the call is rejected,
// and what the result area shows for a reply.
import type { TradeListing, TradeResult } from '../commands';
import type { Trade2Query } from '../item/types';
import { tradeSearchLink } from '../item/query';
import { exAmount } from '../item/format';
import { isRecord, strings } from '../record';

export type { TradeListing, TradeResult };

const text = (v: unknown): string => (typeof v === 'string' ? v : '');
const finite = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);

/** A listing with every member of its shape; members of another type take their empty values. */
export function readTradeListing(v: unknown): TradeListing | null {
  if (!isRecord(v)) return null;
  return {
    amount: finite(v.amount),
    currency: typeof v.currency === 'string' ? v.currency : 'exalted',
    price_ex: finite(v.price_ex),
    indexed: text(v.indexed),
    account: text(v.account),
    ilvl: finite(v.ilvl),
    name: text(v.name),
    type_line: text(v.type_line),
    icon: text(v.icon),
    corrupted: v.corrupted === true,
    sockets: Math.max(0, finite(v.sockets) ?? 0),
    explicit_mods: strings(v.explicit_mods),
    implicit_mods: strings(v.implicit_mods),
    enchant_mods: strings(v.enchant_mods),
    rune_mods: strings(v.rune_mods),
    whisper: text(v.whisper),
    dps: finite(v.dps),
  };
}

/** A reply with every member of its shape, so that nothing that draws it can fail on a missing one. */
export function readTradeResult(v: unknown): TradeResult {
  const r = isRecord(v) ? v : {};
  const listings = Array.isArray(r.listings) ? r.listings.map(readTradeListing).filter((l) => l !== null) : [];
  return {
    total_matches: Math.max(0, finite(r.total_matches) ?? 0),
    query_id: text(r.query_id),
    trade_url: text(r.trade_url),
    min_ex: finite(r.min_ex),
    median_ex: finite(r.median_ex),
    max_ex: finite(r.max_ex),
    listings,
    rate_limited_secs: finite(r.rate_limited_secs),
    error: typeof r.error === 'string' ? r.error : null,
  };
}

/** The record shown for a rejected call: no listings, the rejection's text, the query's browser link. */
export function failureRecord(league: string, query: Trade2Query, error: string): TradeResult {
  return {
    total_matches: 0,
    query_id: '',
    trade_url: tradeSearchLink(league, query),
    min_ex: null,
    median_ex: null,
    max_ex: null,
    listings: [],
    rate_limited_secs: null,
    error,
  };
}

/** Seconds of the reply's rate limit, 0 when it has none. */
export function rateLimitSecs(reply: TradeResult): number {
  return reply.rate_limited_secs !== null && reply.rate_limited_secs > 0 ? reply.rate_limited_secs : 0;
}

/** A search the rate limit refused: it is not shown and runs again when the countdown ends. */
export function isRefusedByRateLimit(reply: TradeResult): boolean {
  return rateLimitSecs(reply) > 0 && reply.error !== null && reply.listings.length === 0;
}

export type ComparisonKind = 'rare' | 'unique';

export const NO_MATCH_TEXT: Record<ComparisonKind, string> = {
  rare: '0 exact matches at these thresholds — try unticking 1 mod or lowering a min roll! (Could also be a rare multi-Div jackpot.)',
  unique: '0 exact live matches with these roll/corrupt filters — try unticking a high roll or lowering a min!',
};

/** The result area and the query button of a comparison waiting for the cooldown to end. */
export const queuedText = (secs: number): string => `Queued · runs in ${secs} s`;
export const queuedButtonLabel = (secs: number): string => `Queued · ${secs} s`;

/** "Query Trade2 Here", or what the comparison is doing instead. */
export function queryButtonLabel(searching: boolean, queuedSecs: number): string {
  if (searching) return 'Searching...';
  return queuedSecs > 0 ? queuedButtonLabel(queuedSecs) : 'Query Trade2 Here';
}

export type ResultArea =
  | { kind: 'searching' }
  | { kind: 'queued'; text: string }
  | { kind: 'error'; text: string }
  | { kind: 'empty'; text: string }
  | { kind: 'listings'; lowestEx: number; medianEx: number | null; total: number; chips: string[] }
  | { kind: 'none' };

const SHORT_CURRENCY: Record<string, string> = { exalted: 'Ex', divine: 'Div' };

/** A listing's price in the card's one currency wording: exalted and divine by their short names, any
 *  other currency as its value in exalted orbs when the reply gives it. */
export function listingChip(l: Pick<TradeListing, 'amount' | 'currency' | 'price_ex'>): string {
  const short = SHORT_CURRENCY[l.currency];
  if (short) return `${l.amount ?? ''} ${short}`;
  if (l.price_ex !== null) return `~${exAmount(l.price_ex)} Ex`;
  return `${l.amount ?? ''} ${l.currency}`;
}

/**
 * What the comparison's result area shows: the first case that applies. `queuedSecs` is the countdown
 * while this comparison waits for it, else 0.
 */
export function resultArea(result: TradeResult | null, searching: boolean, kind: ComparisonKind, queuedSecs = 0): ResultArea {
  if (searching) return { kind: 'searching' };
  if (queuedSecs > 0) return { kind: 'queued', text: queuedText(queuedSecs) };
  if (!result) return { kind: 'none' };
  if (result.error) return { kind: 'error', text: result.error };
  const listings = Array.isArray(result.listings) ? result.listings : [];
  if (listings.length === 0) return { kind: 'empty', text: NO_MATCH_TEXT[kind] };
  const lowestEx = result.min_ex ?? 0;
  const median = result.median_ex;
  return {
    kind: 'listings',
    lowestEx,
    medianEx: median !== null && median !== 0 && median !== result.min_ex ? median : null,
    total: result.total_matches,
    chips: listings.slice(0, 6).map(listingChip),
  };
}
