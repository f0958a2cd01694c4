// The native side's nine commands (arguments and replies) and eight events (payloads), as one typed
// table. The bridge's `invoke` and `listen` take their names and types from here.
import type { DetectedBuild, FeedsPayload } from './feeds';

/** One listing of a Trade2 reply. */
export interface TradeListing {
  amount: number | null;
  currency: string;
  price_ex: number | null;
  indexed: string;
  account: string;
  ilvl: number | null;
  name: string;
  type_line: string;
  icon: string;
  corrupted: boolean;
  sockets: number;
  explicit_mods: string[];
  implicit_mods: string[];
  enchant_mods: string[];
  rune_mods: string[];
  whisper: string;
  dps: number | null;
}

/** The reply of `query_trade2`; the page builds the same shape itself when a call is rejected. */
export interface TradeResult {
  total_matches: number;
  query_id: string;
  trade_url: string;
  min_ex: number | null;
  median_ex: number | null;
  max_ex: number | null;
  listings: TradeListing[];
  rate_limited_secs: number | null;
  error: string | null;
}

/** The reply of `sync_build_to_poe2`. */
export interface SyncResult {
  filter_path: string;
  build_path: string | null;
  poe2_dir: string;
}

/** The payload of "zone-changed". */
export interface ZoneChanged {
  zone: string;
  area_level: number | null;
  log_path: string;
}

type NoArgs = Record<string, never>;

/** Every command: its arguments and its reply on success. */
export interface CommandTable {
  hide_overlay: { args: NoArgs; reply: null };
  minimize_overlay: { args: NoArgs; reply: null };
  set_always_on_top: { args: { pinned: boolean }; reply: boolean };
  set_hideout_hotkey: { args: { enabled: boolean }; reply: boolean };
  get_poe2_folder: { args: NoArgs; reply: string };
  detect_active_build: { args: NoArgs; reply: DetectedBuild | null };
  load_tarvik_feeds: { args: { forceRefresh: boolean }; reply: FeedsPayload };
  sync_build_to_poe2: {
    args: { classSlug: string; slug: string; stageLevel: number; modelSlug?: string | null };
    reply: SyncResult;
  };
  query_trade2: {
    args: { league: string; queryPayload: unknown; divineEx: number; chaosEx: number };
    reply: TradeResult;
  };
}

export type CommandName = keyof CommandTable;
export type CommandArgs<C extends CommandName> = CommandTable[C]['args'];
export type CommandReply<C extends CommandName> = CommandTable[C]['reply'];
/** The argument list of a command: optional when it takes none. */
export type CommandArgList<C extends CommandName> = CommandArgs<C> extends NoArgs ? [args?: NoArgs] : [args: CommandArgs<C>];

/** Every event and its payload as the native side sends it (unchecked: the page checks it on arrival). */
export interface EventTable {
  'appraise-item': string;
  'appraise-hint': string;
  'open-dump-bar': null;
  'open-appraiser': null;
  'refresh-feeds': null;
  'zone-changed': ZoneChanged;
  'save-equipped-weapon': string;
  'deep-link-sync': string;
}

export type EventName = keyof EventTable;

/** The events the page subscribes to, in the order it subscribes. */
export const EVENTS = [
  'appraise-item',
  'appraise-hint',
  'open-dump-bar',
  'open-appraiser',
  'refresh-feeds',
  'zone-changed',
  'save-equipped-weapon',
  'deep-link-sync',
] as const satisfies readonly EventName[];
