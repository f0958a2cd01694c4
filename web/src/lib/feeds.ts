// The three data documents as the page takes them from a feed reply, and the readers with their
// fallbacks for the economy's meta values and the build addresses.
import { dataSiteUrl } from './config';
import type { AnointsFeed, BuildPreset, BuildWeightsFeed, EconomyFeed } from './documents';
import { isRecord } from './record';

/** `DetectedBuild`: the build found in the game's files, as the native side reports it. */
export interface DetectedBuild {
  build_key?: string | null;
  slug_hint?: string | null;
  name_hint?: string | null;
  stage_level?: number | null;
  source?: string | null;
}

/** The reply of `load_tarvik_feeds`. */
export interface FeedsPayload {
  build_weights: BuildWeightsFeed;
  economy: EconomyFeed;
  anoints?: AnointsFeed | null;
  from_cache: boolean;
  poe2_dir: string;
  client_log_path?: string;
  detected_build: DetectedBuild | null;
}

export interface TakenFeeds {
  builds: BuildPreset[];
  economy: EconomyFeed | null;
  anoints: AnointsFeed | null;
  poe2Dir: string;
  clientLogPath: string;
  detectedBuild: DetectedBuild | null;
}

type Economy = EconomyFeed | null | undefined;

function scoreOf(b: { top_score?: unknown }): number {
  return typeof b.top_score === 'number' && Number.isFinite(b.top_score) ? b.top_score : 0;
}

/**
 * The elements of `list` whose key is not already taken by an earlier one: lists drawn keyed by it never
 * repeat a key. Elements without a key (`keyOf` null) are all kept.
 */
export function firstOfEqualKeys<T>(list: readonly T[], keyOf: (element: T) => string | null): T[] {
  const taken = new Set<string>();
  return list.filter((element) => {
    const key = keyOf(element);
    if (key === null) return true;
    if (taken.has(key)) return false;
    taken.add(key);
    return true;
  });
}

const textKey = (v: unknown): string | null => (typeof v === 'string' && v !== '' ? v : null);

/** A build with its slots, the first of each slot key. */
function soundBuild(build: Record<string, unknown>): BuildPreset {
  const b = build as unknown as BuildPreset;
  if (!Array.isArray(b.slots)) return b;
  return { ...b, slots: firstOfEqualKeys(b.slots, (s) => (isRecord(s) ? textKey(s.key) : null)) };
}

/**
 * The build list of a build-weights document: the array itself, or the `builds` array of an object.
 * A build is known by its key, so an element without a text key is left out, and of builds with equal
 * keys the first one is kept.
 */
export function buildListOf(buildWeights: unknown): BuildPreset[] {
  const list = Array.isArray(buildWeights) ? buildWeights : isRecord(buildWeights) && Array.isArray(buildWeights.builds) ? buildWeights.builds : [];
  const builds = list.filter((b): b is Record<string, unknown> => isRecord(b) && textKey(b.key) !== null);
  return firstOfEqualKeys(builds, (b) => b.key as string).map(soundBuild);
}

/**
 * The anoints document with the first anoint of each name (any letter case). Emotions stay as listed: they
 * are drawn by position, and for a repeated slug the anoint descriptions take the last entry.
 */
export function anointsOf(anoints: unknown): AnointsFeed | null {
  if (anoints === undefined || anoints === null) return null;
  if (!isRecord(anoints)) return anoints as AnointsFeed;
  const out: Record<string, unknown> = { ...anoints };
  if (Array.isArray(anoints.anoints)) {
    out.anoints = firstOfEqualKeys(anoints.anoints, (a) => (isRecord(a) ? (textKey(a.name)?.toLowerCase() ?? null) : null));
  }
  return out as unknown as AnointsFeed;
}

/** Highest `top_score` first; a missing score counts as 0; equal scores keep their order. */
export function sortByTopScore<B extends { top_score?: unknown }>(builds: readonly B[]): B[] {
  return builds
    .map((b, i) => ({ b, i, s: scoreOf(b) }))
    .sort((x, y) => y.s - x.s || x.i - y.i)
    .map((x) => x.b);
}

/** Everything the page takes from a `load_tarvik_feeds` reply; missing members take their empty values. */
export function takeFeeds(payload: unknown): TakenFeeds {
  const p = isRecord(payload) ? payload : {};
  return {
    builds: sortByTopScore(buildListOf(p.build_weights)),
    economy: (p.economy ?? null) as EconomyFeed | null,
    anoints: anointsOf(p.anoints),
    poe2Dir: typeof p.poe2_dir === 'string' ? p.poe2_dir : '',
    clientLogPath: typeof p.client_log_path === 'string' ? p.client_log_path : '',
    detectedBuild: isRecord(p.detected_build) ? (p.detected_build as DetectedBuild) : null,
  };
}

export const FALLBACK_DIVINE_EX_APPRAISAL = 214;
export const FALLBACK_DIVINE_EX_SHOP = 240;
export const FALLBACK_CHAOS_EX = 8;
export const FALLBACK_LEAGUE = 'Conquerors of Wraeclast';

function metaOf(economy: unknown): Record<string, unknown> | null {
  return isRecord(economy) && isRecord(economy.meta) ? economy.meta : null;
}

function metaNumber(economy: unknown, key: 'divine_ex' | 'chaos_ex'): number | null {
  const v = metaOf(economy)?.[key];
  return typeof v === 'number' && Number.isFinite(v) ? v : null;
}

/** `meta.divine_ex` in the appraisal (economy match, chance-base panel, comparison prices): 214 when absent. */
export function appraisalDivineEx(economy: Economy): number {
  return metaNumber(economy, 'divine_ex') ?? FALLBACK_DIVINE_EX_APPRAISAL;
}

/** `meta.divine_ex` in the query sent with an appraisal: 214 also in place of 0. */
export function appraisalQueryDivineEx(economy: Economy): number {
  return metaNumber(economy, 'divine_ex') || FALLBACK_DIVINE_EX_APPRAISAL;
}

/** `meta.divine_ex` in the shop and its query, the chance target's label, the anoint cost labels: 240. */
export function shopDivineEx(economy: Economy): number {
  return metaNumber(economy, 'divine_ex') ?? FALLBACK_DIVINE_EX_SHOP;
}

/** `meta.chaos_ex`: 8 when absent. */
export function chaosEx(economy: Economy): number {
  return metaNumber(economy, 'chaos_ex') ?? FALLBACK_CHAOS_EX;
}

/** `meta.chaos_ex` in the query sent with an appraisal: 8 also in place of 0. */
export function appraisalQueryChaosEx(economy: Economy): number {
  return metaNumber(economy, 'chaos_ex') || FALLBACK_CHAOS_EX;
}

/** The league of the economy match: the fallback only when absent or null. */
export function economyLeague(economy: Economy): string {
  const v = metaOf(economy)?.league;
  return typeof v === 'string' ? v : FALLBACK_LEAGUE;
}

/** The league of queries and trade links: the fallback also in place of an empty text. */
export function queryLeague(economy: Economy): string {
  const v = metaOf(economy)?.league;
  return typeof v === 'string' && v !== '' ? v : FALLBACK_LEAGUE;
}

/** The footer's price: `meta.divine_ex` rounded half up, or null without a usable number. */
export function footerDivineEx(economy: Economy): number | null {
  const v = metaNumber(economy, 'divine_ex');
  return v === null ? null : Math.floor(v + 0.5);
}

/** The address of a build's portrait, or null when it has none. */
export function portraitUrl(build: { portrait?: string | null } | null | undefined, site = dataSiteUrl): string | null {
  const p = build?.portrait;
  if (typeof p !== 'string' || p === '') return null;
  if (p.startsWith('http')) return p;
  return `${site}/poe2${p.startsWith('/') ? '' : '/'}${p}`;
}

/** The guide page of a build on the maker's site. */
export function guideUrl(build: { href?: string | null }, site = dataSiteUrl): string {
  return `${site}/poe2${build.href ?? ''}?utm_source=companion`;
}

/** The maker's site link in the footer. */
export function siteGuideUrl(site = dataSiteUrl): string {
  return `${site}/poe2/?utm_source=companion`;
}
