// Trade2 search bodies, the editable stat-filter rows they are made from, and the browser link.
import type { BuildPreset, BuildSlot, TradeStat } from '../documents';
import type {
  BuildFit,
  MatchedAffix,
  ParsedItem,
  ShopQueryOptions,
  Trade2Filters,
  Trade2Query,
  Trade2StatFilter,
  TradeStatFilter,
  UniqueQueryOptions,
} from './types';
import { tradeSiteUrl } from '../config';
import { statNamesLine } from './matching';
import { cleanModLine } from './rolls';
import { addPseudoResistanceFilter, sumResistances } from './resistances';
import { num, roundHalfUp } from './numbers';

export const DEFAULT_ROLL_FLOOR_PCT = 80;
const SHOP_STAT_LIMIT = 14;

const str = (v: unknown): string => (typeof v === 'string' ? v : '');
const statsOf = (slot: BuildSlot | null | undefined): TradeStat[] => (slot && Array.isArray(slot.trade_stats) ? slot.trade_stats : []);
const status = () => ({ option: 'available' as const });
const priceAsc = () => ({ price: 'asc' as const });

function isDamageLine(lower: string): boolean {
  return lower.includes('increased physical damage') || lower.includes('adds ') || lower.includes('increased elemental damage with attacks');
}

/** Filter rows of a rare from the build fit's matched affixes, at floor fraction f of each roll. */
export function buildRareStatFilters(
  slot: BuildSlot,
  matched: readonly MatchedAffix[] | null | undefined,
  floor = DEFAULT_ROLL_FLOOR_PCT / 100,
  weapon = false,
): TradeStatFilter[] {
  const candidates = statsOf(slot);
  const used = new Set<string>();
  const rows: TradeStatFilter[] = [];
  let enabledCount = 0;
  for (const m of matched ?? []) {
    // The stat of that very modifier, wherever the slot lists it; a line that only gives what the affix
    // asks (an all-elemental line for a fire affix) is searched by its own stat or not at all.
    const stat = candidates.find((c) => {
      const id = str(c?.id);
      return id !== '' && !used.has(id) && statNamesLine(str(c?.label), m.matchedLine);
    });
    if (!stat) continue;
    const id = str(stat.id);
    used.add(id);
    const lower = m.matchedLine.toLowerCase();
    let minVal: number | undefined;
    if (m.rollValue > 0) {
      minVal = lower.includes('level of') || lower.includes('charm slot') ? Math.floor(m.rollValue) : Math.max(1, Math.floor(m.rollValue * floor));
    }
    const enabled = !(weapon && isDamageLine(lower)) && enabledCount < (weapon ? 2 : 4);
    if (enabled) enabledCount++;
    rows.push({
      id,
      label: str(stat.label),
      modLine: cleanModLine(m.matchedLine),
      ...(minVal !== undefined ? { minVal } : {}),
      enabled,
      weight: num(m.affix?.weight),
      affixBadge: m.affixBadge ?? null,
      rollPct: m.rollPct ?? null,
    });
  }
  return rows;
}

/** The rare filter rows of a build fit at a roll floor percentage, with the summed-resistance row. */
export function rareStatFiltersFor(fit: BuildFit, item: ParsedItem, floorPct = DEFAULT_ROLL_FLOOR_PCT): TradeStatFilter[] {
  const rows = buildRareStatFilters(fit.slot, fit.matched, floorPct / 100, item.weaponStats !== null);
  return addPseudoResistanceFilter(rows, sumResistances(item));
}

/** Filter rows of a unique from its variable modifiers, against the trade stats of the builds' slots. */
export function buildUniqueStatFilters(item: ParsedItem, builds: readonly BuildPreset[]): TradeStatFilter[] {
  const candidates = new Map<string, string>();
  for (const preset of builds) {
    const slots = Array.isArray(preset?.slots) ? preset.slots : [];
    for (const slot of slots) {
      const fits =
        item.inferredSlot === '' || str(slot?.key).toLowerCase().includes(item.inferredSlot) || str(slot?.slot).toLowerCase().includes(item.inferredSlot);
      if (!fits) continue;
      for (const stat of statsOf(slot)) {
        const id = str(stat?.id);
        if (id !== '' && !candidates.has(id)) candidates.set(id, str(stat.label));
      }
    }
  }
  const used = new Set<string>();
  const rows: TradeStatFilter[] = [];
  for (const mod of item.parsedMods) {
    if (!mod.isVariable || mod.rolls.length === 0) continue;
    let found: [string, string] | undefined;
    for (const [id, label] of candidates) {
      if (!used.has(id) && statNamesLine(label, mod.cleanLine)) {
        found = [id, label];
        break;
      }
    }
    if (!found) continue;
    used.add(found[0]);
    const mean = mod.rolls.reduce((s, r) => s + r.rolled, 0) / mod.rolls.length;
    const floored = Math.floor(mean * 0.92);
    rows.push({
      id: found[0],
      label: found[1],
      modLine: mod.cleanLine,
      minVal: floored > 0 ? floored : Math.floor(mean),
      enabled: (mod.rollPct ?? 0) >= 75,
      weight: mod.rollPct ?? 50,
      rollPct: mod.rollPct ?? null,
    });
  }
  return rows;
}

const enabledRows = (rows: readonly TradeStatFilter[] | null | undefined) => (rows ?? []).filter((r) => r.enabled);
const andGroup = (filters: Trade2StatFilter[]) => [{ type: 'and' as const, filters }];

/** A rare by stats: the enabled rows with their minimums, category and rarity, a DPS floor for weapons. */
export function buildRareQuery(
  category: string | null | undefined,
  rows: readonly TradeStatFilter[] | null | undefined,
  dpsFloor: number | null | undefined,
): Trade2Query {
  const stats: Trade2StatFilter[] = enabledRows(rows).map((r) =>
    typeof r.minVal === 'number' && Number.isFinite(r.minVal) && r.minVal !== 0 ? { id: r.id, value: { min: r.minVal } } : { id: r.id },
  );
  const typeFilters: NonNullable<Trade2Filters['type_filters']>['filters'] = {};
  if (category) typeFilters.category = { option: category };
  typeFilters.rarity = { option: 'rare' };
  const filters: Trade2Filters = { type_filters: { filters: typeFilters } };
  if (typeof dpsFloor === 'number' && dpsFloor > 0 && Number.isFinite(dpsFloor)) {
    filters.equipment_filters = { filters: { dps: { min: Math.floor(dpsFloor) } } };
  }
  const query: Trade2Query['query'] = { status: status() };
  if (stats.length > 0) query.stats = andGroup(stats);
  query.filters = filters;
  return { query, sort: priceAsc() };
}

/** A unique by name and base type, with optional corruption, socket and stat filters. */
export function buildUniqueQuery(name: string, baseType: string, options?: UniqueQueryOptions | null): Trade2Query {
  const filters: Trade2Filters = {};
  if (options?.corrupted === 'yes') filters.misc_filters = { filters: { corrupted: { option: 'true' } } };
  else if (options?.corrupted === 'no') filters.misc_filters = { filters: { corrupted: { option: 'false' } } };
  const sockets = options?.minSockets;
  if (typeof sockets === 'number' && sockets > 0) filters.equipment_filters = { filters: { rune_sockets: { min: sockets } } };
  // An emptied minimum field travels as a null minimum.
  const stats: Trade2StatFilter[] = enabledRows(options?.statFilters).map((r) =>
    'minVal' in r && r.minVal !== undefined ? { id: r.id, value: { min: r.minVal } } : { id: r.id },
  );
  const query: Trade2Query['query'] = { status: status(), name: str(name) };
  const type = str(baseType);
  if (type !== '') query.type = type;
  if (stats.length > 0) query.stats = andGroup(stats);
  if (Object.keys(filters).length > 0) query.filters = filters;
  return { query, sort: priceAsc() };
}

/** A currency or stackable by its type name (browser link only). */
export function buildCurrencyQuery(name: string): Trade2Query {
  return { query: { status: status(), type: str(name) }, sort: priceAsc() };
}

/** A normal base of the item's base type at its item level or above (browser link only). */
export function buildBaseQuery(item: ParsedItem): Trade2Query {
  const filters: Trade2Filters = { type_filters: { filters: { rarity: { option: 'normal' } } } };
  if (item.itemLevel) filters.misc_filters = { filters: { ilvl: { min: item.itemLevel } } };
  return { query: { status: status(), type: item.baseName, filters }, sort: priceAsc() };
}

const SHOP_CATEGORIES: [words: string[], category: string][] = [
  [['helm'], 'armour.helmet'],
  [['body', 'chest'], 'armour.chest'],
  [['glove'], 'armour.gloves'],
  [['boot'], 'armour.boots'],
  [['amulet'], 'accessory.amulet'],
  [['ring'], 'accessory.ring'],
  [['belt'], 'accessory.belt'],
  [['shield'], 'armour.shield'],
  [['focus'], 'armour.focus'],
  [['quiver'], 'armour.quiver'],
  [['weapon'], 'weapon'],
];

/** The slot's trade category, else one guessed from the slot key or name; null when none fits. */
export function shopTradeCategory(slotKeyOrName: string | null | undefined, tradeCategory?: string | null): string | null {
  if (typeof tradeCategory === 'string' && tradeCategory !== '') return tradeCategory;
  const lower = str(slotKeyOrName).toLowerCase();
  return SHOP_CATEGORIES.find(([words]) => words.some((w) => lower.includes(w)))?.[1] ?? null;
}

/** The shop's weighted search for a slot: listings ordered by their weighted stat sum. */
export function buildShopQuery(slot: BuildSlot, options: ShopQueryOptions): Trade2Query {
  const weighted: Trade2StatFilter[] = statsOf(slot)
    .filter((s) => str(s?.id) !== '' && num(s.weight) > 0)
    .slice(0, SHOP_STAT_LIMIT)
    .map((s) => ({ id: str(s.id), value: { weight: Math.max(1, roundHalfUp(num(s.weight))) } }));

  const typeFilters: NonNullable<Trade2Filters['type_filters']>['filters'] = { rarity: { option: 'nonunique' } };
  const category = shopTradeCategory(str(slot.key) !== '' ? slot.key : slot.slot, slot.trade_category);
  if (category) typeFilters.category = { option: category };
  const filters: Trade2Filters = { type_filters: { filters: typeFilters } };
  const maxPrice = options.maxPriceAmount;
  if (typeof maxPrice === 'number' && maxPrice > 0) {
    filters.trade_filters = { filters: { price: { max: maxPrice, option: options.maxPriceCurrency || 'exalted' } } };
  }
  const maxLevel = options.maxReqLevel;
  if (typeof maxLevel === 'number' && maxLevel > 0) filters.req_filters = { filters: { lvl: { max: maxLevel } } };
  if (options.excludeCorrupted) filters.misc_filters = { filters: { corrupted: { option: 'false' } } };

  if (weighted.length > 0) {
    return {
      query: { status: status(), stats: [{ type: 'weight', filters: weighted, value: { min: 1 } }], filters },
      sort: { 'statgroup.0': 'desc' },
    };
  }
  return { query: { status: status(), stats: andGroup([]), filters }, sort: priceAsc() };
}

/** A URI component with lone surrogates made well-formed first (encodeURIComponent throws on them). */
function encodeComponent(text: string): string {
  return encodeURIComponent(text.replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, '\uFFFD'));
}

/** The search on the official trade site, in a browser. */
export function tradeSearchLink(league: string, query: Trade2Query, site = tradeSiteUrl): string {
  return `${site}/trade2/search/poe2/${encodeComponent(league)}?q=${encodeComponent(JSON.stringify(query))}`;
}
