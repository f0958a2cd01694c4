// The three data documents from the maker's data site, as the page reads them. Members the page can do
// without are optional; the documents may carry further members, which the page ignores.

/** "economy-live.json". */
export interface EconomyFeed {
  meta?: EconomyMeta | null;
  /** Lower-cased unique name → entry. */
  uniques_by_name?: Record<string, UniqueEntry> | null;
  /** Lower-cased name → entry; also keys "waystone (tier {n})". */
  currencies_by_name?: Record<string, CurrencyEntry> | null;
  /** Lower-cased emotion name → price in exalted orbs. */
  emotions_by_name?: Record<string, number> | null;
  chance_bases?: ChanceBase[] | null;
}

export interface EconomyMeta {
  /** Exalted orbs per divine orb. */
  divine_ex?: number | null;
  /** Exalted orbs per chaos orb. */
  chaos_ex?: number | null;
  /** The Trade2 league name. */
  league?: string | null;
}

export interface UniqueEntry {
  name: string;
  base: string;
  icon: string;
  price_ex: number;
}

export interface CurrencyEntry {
  name: string;
  /** The category, carried as an economy match's base. */
  cat: string;
  icon: string;
  price_ex: number;
}

export interface ChanceBase {
  base: string;
  top_unique: string;
  price_ex: number;
  price_div: number;
}

/** "anoints.json". */
export interface AnointsFeed {
  anoints: AnointEntry[];
  emotions: EmotionEntry[];
}

export interface AnointEntry {
  /** The notable passive. */
  name: string;
  stats: string[];
  /** Emotion slugs, the recipe. */
  emotions: string[];
  recommended_by?: unknown[] | null;
}

export interface EmotionEntry {
  slug: string;
  name?: string | null;
  short?: string | null;
}

/** "build-weights.json": the build list, or an object holding it as `builds`. */
export type BuildWeightsFeed = BuildPreset[] | { builds?: BuildPreset[] | null };

export interface BuildPreset {
  /** Class slug and slug joined by "/", e.g. "druid/frost-wolf". */
  key: string;
  slug: string;
  class_slug: string;
  class_name: string;
  title: string;
  top_score?: number | null;
  top_ascendancy?: string | null;
  /** An absolute web address, or a path on the maker's site. */
  portrait?: string | null;
  /** Path of the build's guide page on the maker's site. */
  href?: string | null;
  slots?: BuildSlot[] | null;
  uniques?: BuildUnique[] | null;
  waystone_warnings?: WaystoneWarning[] | null;
  anoint_notable?: string | null;
}

export interface BuildSlot {
  /** The slot's identity, e.g. "helmet", "body", "jewel", "weapon". */
  key: string;
  /** The slot's display name. */
  slot: string;
  base?: string | null;
  secondary_base?: string | null;
  /** The preferred item class with its defence types. */
  item_class?: string | null;
  /** A Trade2 category option, e.g. "armour.helmet". */
  trade_category?: string | null;
  /** Most important first. */
  affixes?: SlotAffix[] | null;
  trade_stats?: TradeStat[] | null;
}

export interface SlotAffix {
  label: string;
  weight: number;
  affix: string;
}

export interface TradeStat {
  /** A Trade2 stat id; entries without one are skipped. */
  id?: string | null;
  label: string;
  weight: number;
}

export interface BuildUnique {
  name: string;
  slot: string;
  /** "equipped" marks a core item. */
  tier: string;
}

export interface WaystoneWarning {
  mod: string;
  severity: string;
  why: string;
}
