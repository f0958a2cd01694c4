// For the state tests of the Trade2 flows: a page on the sample site's documents whose `query_trade2`
// calls wait until the test answers them.
import { itemText } from '../../item/__fixtures__';
import { STORAGE_KEYS as K } from '../../settings/storage';
import { fakeInvoke, feedReply, harness, type Harness } from './harness';

const files = import.meta.glob('../../../../../scripts/dev_sites/site/poe2/data/*.json', { eager: true, import: 'default' }) as Record<string, unknown>;
const siteDoc = (name: string) => structuredClone(Object.entries(files).find(([p]) => p.endsWith(`/${name}`))![1]);

export interface TradeCall {
  args: Record<string, unknown>;
  resolve(reply: unknown): void;
  reject(reason: unknown): void;
}

export interface TradeHarness extends Harness {
  trades: TradeCall[];
  /** Appraises a fixture by name. */
  appraise(fixture: string): void;
}

export const listing = (amount: number, currency = 'exalted', extra: Record<string, unknown> = {}) => ({
  amount,
  currency,
  price_ex: currency === 'divine' ? amount * 200 : amount,
  account: 'Seller#1',
  name: 'Doom Loop',
  type_line: 'Gold Ring',
  explicit_mods: [],
  ...extra,
});

export const okReply = (listings: unknown[], extra: Record<string, unknown> = {}) => ({
  total_matches: listings.length * 7,
  query_id: 'q1',
  trade_url: 'http://127.0.0.1:47802/trade2/search/poe2/Standard/q1',
  min_ex: 12,
  median_ex: 30,
  max_ex: 90,
  listings,
  rate_limited_secs: null,
  error: null,
  ...extra,
});

/** A failed search: no id, no listings, the error, and the wait it tells of (null: none). */
export const errorReply = (error: string, secs: number | null = null) => ({
  ...okReply([]),
  query_id: '',
  min_ex: null,
  median_ex: null,
  max_ex: null,
  rate_limited_secs: secs,
  error,
});

export const refusedReply = (secs: number) => errorReply(`Cooling down ${secs}s to respect GGG Trade2 rate limits.`, secs);

/** A started page with the sample documents loaded; `manual` stores the manual auto-trade mode first. */
export async function tradeHarness(opts: { manual?: boolean; activeBuild?: string } = {}): Promise<TradeHarness> {
  const trades: TradeCall[] = [];
  const feeds = { ...feedReply, build_weights: siteDoc('build-weights.json'), economy: siteDoc('economy-live.json') };
  const invoke = fakeInvoke(async (cmd, args) => {
    if (cmd === 'load_tarvik_feeds') return structuredClone(feeds);
    if (cmd === 'query_trade2') return new Promise((resolve, reject) => trades.push({ args, resolve, reject }));
    return null;
  });
  const init: Record<string, string> = {};
  if (opts.manual) init[K.autoTradeMode] = 'manual';
  if (opts.activeBuild) init[K.activeBuild] = opts.activeBuild;
  const h = harness(init, { invoke, writeClipboard: async () => null });
  h.page.restore();
  await h.page.feeds.loadFeeds(false);
  return Object.assign(h, { trades, appraise: (fixture: string) => h.page.appraisal.appraiseText(itemText(fixture)) });
}
