// Records of the item engine: a parsed item, its rolls, its fit with the builds, its appraisal, and the
// Trade2 search bodies built from it.
import type { BuildPreset, BuildSlot, SlotAffix } from '../documents';

export interface ModRoll {
  rolled: number;
  min: number;
  max: number;
  /** Where the roll sits in its range, 0-100. */
  pct: number;
}

export interface ModStrength {
  /** The line's representative number. */
  value: number;
  /** 0.42 to 1: how much of an affix's weight the line earns. */
  factor: number;
}

export type ModKind = 'explicit' | 'implicit' | 'rune' | 'enchant';

export interface ItemMod {
  rawLine: string;
  cleanLine: string;
  kind: ModKind;
  affixType: 'P' | 'S' | null;
  tier: number | null;
  rolls: ModRoll[];
  rollPct: number | null;
  isVariable: boolean;
}

export interface WeaponStats {
  pdps: number;
  edps: number;
  totalDps: number;
  q20TotalDps: number;
}

export interface ItemDefenses {
  armour: number;
  evasion: number;
  es: number;
}

export interface ParsedItem {
  raw: string;
  itemClass: string;
  rarity: string;
  titleName: string;
  baseName: string;
  displayName: string;
  itemLevel: number | null;
  corrupted: boolean;
  hasSockets: boolean;
  socketCount: number;
  quality: number;
  inferredSlot: string;
  weaponFamily: string;
  modLines: string[];
  parsedMods: ItemMod[];
  openAffixes: number;
  openPrefixes: number | null;
  openSuffixes: number | null;
  rollQualityPct: number | null;
  weaponStats: WeaponStats | null;
  defenses: ItemDefenses;
}

export interface MatchedAffix {
  affix: SlotAffix;
  matchedLine: string;
  rollValue: number;
  affixBadge: string | null;
  rollPct: number | null;
}

export interface BuildFit {
  preset: BuildPreset;
  slot: BuildSlot;
  /** 0-100. */
  score: number;
  matched: MatchedAffix[];
  tradeCategory: string | null;
}

export interface BuildFitResult {
  rankings: BuildFit[];
  best: BuildFit | null;
  strongCount: number;
  usableCount: number;
}

export interface UniqueBuildUse {
  preset: BuildPreset;
  slot: string;
  tier: string;
}

/** "?" marks an item the card cannot judge (no price known, or unidentified). */
export type GradeLetter = 'S+' | 'S' | 'A' | 'B' | 'C' | 'D' | '?';
export type GradeTone = 'jackpot' | 'strong' | 'mid' | 'low' | 'trash';

export interface Grade {
  letter: GradeLetter;
  numeric: number;
  headline: string;
  estimate: string;
  reasons: string[];
  tone: GradeTone;
}

export interface EconomyMatch {
  kind: 'Unique' | 'Currency / Stackable';
  name: string;
  base: string;
  icon: string;
  price_ex: number;
  divEx: number;
  league: string;
  tradeQueryPayload: Trade2Query;
}

export interface Appraisal {
  item: ParsedItem;
  economy: EconomyMatch | null;
  grade: Grade;
  actionLabel: string;
  guidance: string;
  rankings: BuildFit[];
  best: BuildFit | null;
  /** Set when the card gives no verdict: what it says instead and the search it offers. */
  unjudged: UnjudgedItem | null;
}

/** An item the card cannot judge: a unique, currency, gem or the like that no price is known for, or an
 *  unidentified item. The card says so and offers a Trade2 search in place of a verdict. */
export interface UnjudgedItem {
  reason: 'no-price' | 'unidentified';
  /** A unique's name when the text gives one, else the empty text. */
  uniqueName: string;
  /** The base type (or, for a currency or gem, its name) the search goes by. */
  type: string;
  league: string;
  /** The search in a browser; a unique's comparison builds its own from the name and type. */
  query: Trade2Query;
}

/** One editable stat-filter row of an appraisal's Trade2 comparison. */
export interface TradeStatFilter {
  id: string;
  label: string;
  modLine: string;
  /** Absent: the row has no minimum; null: the player emptied the field. */
  minVal?: number | null;
  enabled: boolean;
  weight: number;
  /** Rare rows only. */
  affixBadge?: string | null;
  rollPct: number | null;
}

export interface UniqueQueryOptions {
  corrupted: 'yes' | 'no' | 'any';
  minSockets: number | null;
  statFilters: TradeStatFilter[];
}

export interface ShopQueryOptions {
  maxPriceAmount: number | null;
  maxPriceCurrency?: 'exalted' | 'divine' | null;
  maxReqLevel: number | null;
  excludeCorrupted: boolean;
}

// The Trade2 search body. Members are written in the order below; optional ones are left out, never null.
export interface Trade2StatFilter {
  id: string;
  value?: { min?: number | null; weight?: number };
}

export type Trade2StatGroup = { type: 'and'; filters: Trade2StatFilter[] } | { type: 'weight'; filters: Trade2StatFilter[]; value: { min: number } };

export interface Trade2Filters {
  type_filters?: { filters: { category?: { option: string }; rarity?: { option: string } } };
  equipment_filters?: { filters: { dps?: { min: number }; rune_sockets?: { min: number } } };
  misc_filters?: { filters: { corrupted?: { option: 'true' | 'false' }; ilvl?: { min: number } } };
  trade_filters?: { filters: { price: { max: number; option: string } } };
  req_filters?: { filters: { lvl: { max: number } } };
}

export interface Trade2Query {
  query: {
    status: { option: 'available' };
    name?: string;
    type?: string;
    stats?: Trade2StatGroup[];
    filters?: Trade2Filters;
  };
  sort: { price: 'asc' } | { 'statgroup.0': 'desc' };
}
