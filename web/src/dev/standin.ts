// A stand-in of the native side for the page alone: answers the program's nine commands and the shell
// operations the bridge uses, from the sample data site's documents, and can emit every event.
// Loaded only by development and page-test builds (see main.ts); never part of the embedded page.
import { setTransport, type DownloadEvent, type UpdateInfo } from '../lib/bridge';
import { sampleAnoints, sampleBuildWeights, sampleEconomy } from './sample-feeds';

export interface StandInConfig {
  /** Milliseconds before `load_tarvik_feeds` answers. */
  feedsDelayMs: number;
  /** When set, `load_tarvik_feeds` rejects with this text. */
  feedsError: string | null;
  detectedBuild: Record<string, unknown> | null;
  /** The updater's answer to a check; `updateError` makes the check fail instead. */
  update: UpdateInfo | null;
  updateError: string | null;
  installError: string | null;
  clipboard: string;
  /** Documents that replace the sample site's (a test's own). */
  documents: { build_weights?: unknown; economy?: unknown; anoints?: unknown } | null;
  /** Milliseconds before `query_trade2` answers. */
  tradeDelayMs: number;
  /** Replies of the next `query_trade2` calls, taken in turn; a text rejects the call with it. Once
   *  they are used up, listings are made from the query. */
  tradeReplies: unknown[];
}

export interface StandIn {
  config: StandInConfig;
  /** Every call the page made, in order. */
  calls: Array<{ cmd: string; args: Record<string, unknown> }>;
  /** Whether the window is hidden (hide_overlay) until the next show. */
  hidden: boolean;
  pinned: boolean;
  emit(event: string, payload?: unknown): void;
}

declare global {
  interface Window {
    __TARVIK_STANDIN__?: StandIn;
    /** Set before the page loads (a test's init script) to change the stand-in's defaults. */
    __TARVIK_STANDIN_CONFIG__?: Partial<StandInConfig>;
  }
}

// The sample data site's documents, when they are in the tree.
const siteFiles = import.meta.glob('../../../scripts/dev_sites/site/poe2/data/*.json', {
  eager: true,
  import: 'default',
}) as Record<string, unknown>;

function siteDocument(name: string, fallback: unknown): unknown {
  const hit = Object.entries(siteFiles).find(([path]) => path.endsWith(`/${name}`));
  return structuredClone(hit ? hit[1] : fallback);
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

function invalidArg(cmd: string, arg: string, expected: string): string {
  return `invalid args \`${arg}\` for command \`${cmd}\`: expected ${expected}`;
}

/** Trade2 stat id -> label, from the build list's trade stats. */
function statLabels(): Map<string, string> {
  const doc = siteDocument('build-weights.json', sampleBuildWeights) as { builds?: unknown[] } | unknown[];
  const builds = (Array.isArray(doc) ? doc : (doc.builds ?? [])) as Array<{ slots?: Array<{ trade_stats?: Array<{ id?: string; label: string }> }> }>;
  const out = new Map<string, string>();
  for (const b of builds) for (const s of b.slots ?? []) for (const t of s.trade_stats ?? []) if (t.id && !out.has(t.id)) out.set(t.id, t.label);
  return out;
}

/** A reply with listings carrying the query's own stats, priced in a few currencies. */
function madeUpTradeReply(league: string, query: unknown, divineEx: number): unknown {
  const labels = statLabels();
  const q = (query as { query?: { name?: string; type?: string; stats?: Array<{ filters?: Array<{ id: string }> }> } })?.query ?? {};
  const ids = (q.stats?.[0]?.filters ?? []).map((f) => f.id).filter((id) => labels.has(id));
  const currencies = ['exalted', 'divine', 'chaos', 'exalted'];
  const listings = Array.from({ length: 8 }, (_, i) => {
    const currency = currencies[i % currencies.length];
    const amount = currency === 'divine' ? 1 + i / 2 : 5 + i * 9;
    const mods = ids.filter((_, k) => (k + i) % 3 !== 0).map((id, k) => labels.get(id)!.replace(/#/g, String(20 + ((i * 7 + k * 11) % 60))));
    return {
      amount,
      currency,
      price_ex: Math.round((currency === 'divine' ? amount * divineEx : currency === 'chaos' ? amount * 8 : amount) * 10) / 10,
      indexed: '2026-01-15T11:00:00Z',
      account: `Seller${i}#100${i}`,
      ilvl: 70 + i,
      name: q.name ?? ['Doom Loop', 'Storm Crown', 'Grim Veil', ''][i % 4],
      type_line: q.type ?? 'Gold Ring',
      icon: '',
      corrupted: false,
      sockets: i % 3,
      explicit_mods: mods,
      implicit_mods: [],
      enchant_mods: [],
      rune_mods: i % 3 === 2 ? ['+12% to Fire Resistance'] : [],
      whisper: i % 4 === 3 ? '' : `@Seller${i} Hi, I would like to buy your item listed for ${amount} ${currency} in ${league}`,
      dps: null,
    };
  }).sort((a, b) => a.price_ex - b.price_ex);
  const prices = listings.map((l) => l.price_ex);
  return {
    total_matches: 57,
    query_id: 'standin1',
    trade_url: `http://127.0.0.1:47802/trade2/search/poe2/${encodeURIComponent(league)}/standin1`,
    min_ex: prices[0],
    median_ex: prices[prices.length >> 1],
    max_ex: prices[prices.length - 1],
    listings,
    rate_limited_secs: null,
    error: null,
  };
}

export async function installStandIn(): Promise<StandIn> {
  const config: StandInConfig = {
    feedsDelayMs: 350,
    feedsError: null,
    detectedBuild: null,
    update: null,
    updateError: null,
    installError: null,
    clipboard: '',
    documents: null,
    tradeDelayMs: 300,
    tradeReplies: [],
    ...window.__TARVIK_STANDIN_CONFIG__,
  };
  let nextListener = 1;

  const standIn: StandIn = {
    config,
    calls: [],
    hidden: false,
    pinned: false,
    emit(event, payload = null) {
      window.__TARVIK_IPC__?.dispatch(event, payload);
    },
  };

  const commands: Record<string, (args: Record<string, unknown>) => unknown> = {
    hide_overlay: () => {
      standIn.hidden = true;
      return null;
    },
    minimize_overlay: () => null,
    set_always_on_top: ({ pinned }) => {
      if (typeof pinned !== 'boolean') throw invalidArg('set_always_on_top', 'pinned', 'a boolean');
      standIn.pinned = pinned;
      return pinned;
    },
    set_hideout_hotkey: ({ enabled }) => {
      if (typeof enabled !== 'boolean') throw invalidArg('set_hideout_hotkey', 'enabled', 'a boolean');
      return enabled;
    },
    get_poe2_folder: () => '/home/player/Documents/My Games/Path of Exile 2',
    detect_active_build: () => config.detectedBuild,
    load_tarvik_feeds: async ({ forceRefresh }) => {
      if (typeof forceRefresh !== 'boolean') throw invalidArg('load_tarvik_feeds', 'forceRefresh', 'a boolean');
      await sleep(config.feedsDelayMs);
      if (config.feedsError !== null) throw config.feedsError;
      const own = config.documents;
      return {
        build_weights: own ? structuredClone(own.build_weights) : siteDocument('build-weights.json', sampleBuildWeights),
        economy: own ? structuredClone(own.economy) : siteDocument('economy-live.json', sampleEconomy),
        anoints: own ? structuredClone(own.anoints) : siteDocument('anoints.json', sampleAnoints),
        from_cache: !forceRefresh,
        poe2_dir: '/home/player/Documents/My Games/Path of Exile 2',
        client_log_path: '/home/player/Games/Path of Exile 2/logs/Client.txt',
        detected_build: config.detectedBuild,
      };
    },
    sync_build_to_poe2: async ({ classSlug, slug, stageLevel }) => {
      await sleep(200);
      const dir = '/home/player/Documents/My Games/Path of Exile 2';
      return {
        filter_path: `${dir}/Tarvik-${classSlug}-${slug}.filter`,
        build_path: `${dir}/BuildPlanner/tarvik-${slug}-lv${stageLevel}.build`,
        poe2_dir: dir,
      };
    },
    query_trade2: async ({ league, queryPayload, divineEx }) => {
      if (typeof league !== 'string') throw invalidArg('query_trade2', 'league', 'a string');
      await sleep(config.tradeDelayMs);
      const next = config.tradeReplies.shift();
      if (typeof next === 'string') throw next;
      if (next !== undefined) return next;
      return madeUpTradeReply(league, queryPayload, typeof divineEx === 'number' ? divineEx : 214);
    },
  };

  const shellOps: Record<string, (args: Record<string, unknown>) => unknown> = {
    'plugin:event|listen': () => nextListener++,
    'plugin:event|unlisten': () => null,
    'plugin:window|start_dragging': () => null,
    'plugin:window|hide': () => ((standIn.hidden = true), null),
    'plugin:window|show': () => ((standIn.hidden = false), null),
    'plugin:window|minimize': () => null,
    'plugin:window|set_focus': () => null,
    'plugin:clipboard|read_text': () => config.clipboard,
    'plugin:clipboard|write_text': ({ text }) => ((config.clipboard = String(text)), null),
    'plugin:opener|open_url': () => null,
    'plugin:process|restart': () => (location.reload(), null),
    'plugin:updater|check': () => {
      if (config.updateError !== null) throw config.updateError;
      return config.update;
    },
    'plugin:updater|download_and_install': async () => {
      const progress = (e: DownloadEvent) => standIn.emit('updater://progress', e);
      progress({ event: 'Started', data: { contentLength: 1000 } });
      await sleep(300);
      if (config.installError !== null) throw config.installError;
      progress({ event: 'Progress', data: { chunkLength: 1000 } });
      progress({ event: 'Finished' });
      return null;
    },
  };

  setTransport({
    async call(cmd, args) {
      standIn.calls.push({ cmd, args });
      const op = commands[cmd] ?? shellOps[cmd];
      if (!op) throw `command ${cmd} not found`;
      return op(args);
    },
  });
  window.__TARVIK_STANDIN__ = standIn;
  return standIn;
}
