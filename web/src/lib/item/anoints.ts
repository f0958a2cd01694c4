// The anoint inspector: what an amulet's anoint is, what its emotions cost and whether it is the one
// the active build wants; for an emotion, the most recommended anoints that use it.
import type { AnointsFeed, BuildPreset, EconomyFeed } from '../documents';
import type { ParsedItem } from './types';
import { cleanModLine } from './rolls';
import { round1 } from './numbers';
import { exAmount, formatPrice } from './format';
import { shopDivineEx } from '../feeds';
import { isRecord, strings } from '../record';

export interface AnointEmotion {
  slug: string;
  name: string;
  short: string;
  priceEx: number;
}

export interface AnointView {
  name: string;
  stats: string[];
  emotions: AnointEmotion[];
  totalEx: number;
}

export type AnointInspection =
  | { kind: 'emotion'; emotionName: string; topAnointsUsingEmotion: AnointView[] }
  | { kind: 'amulet'; allocated: AnointView | null; buildBis: AnointView | null; matchesBuildBis: boolean };

/** A usable anoint entry: the name is required, the lists read as empty when they are not lists. */
interface Anoint {
  name: string;
  stats: string[];
  emotions: string[];
  recommendedCount: number;
}

interface Emotion {
  slug: string;
  name: string;
  short: string;
}

const nonEmpty = (v: unknown): v is string => typeof v === 'string' && v.trim() !== '';
const positive = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v > 0;
const distilled = (lowerName: string) => lowerName.replace('liquid ', 'distilled ');
const slugWords = (slug: string) => slug.replaceAll('_', ' ');

/** The records of a document's list; anything else in it is skipped. */
function recordsOf(doc: unknown, key: string): Record<string, unknown>[] {
  const list = isRecord(doc) ? doc[key] : null;
  return Array.isArray(list) ? list.filter(isRecord) : [];
}

function anointsOf(feed: AnointsFeed | null | undefined): Anoint[] {
  return recordsOf(feed, 'anoints')
    .filter((a) => nonEmpty(a.name))
    .map((a) => ({
      name: a.name as string,
      stats: strings(a.stats),
      emotions: strings(a.emotions),
      recommendedCount: Array.isArray(a.recommended_by) ? a.recommended_by.length : 0,
    }));
}

function emotionsOf(feed: AnointsFeed | null | undefined): Emotion[] {
  return recordsOf(feed, 'emotions')
    .filter((e) => nonEmpty(e.slug))
    .map((e) => {
      const slug = e.slug as string;
      const name = nonEmpty(e.name) ? e.name : slugWords(slug);
      return { slug, name, short: nonEmpty(e.short) ? e.short : lastWord(name) };
    });
}

const lastWord = (name: string) => name.trim().split(/\s+/).at(-1) ?? '';

function own<T>(table: unknown, key: string): T | undefined {
  return isRecord(table) && Object.hasOwn(table, key) ? (table[key] as T) : undefined;
}

/** The price of one emotion in exalted orbs: by name, by slug in words, then by the Distilled form of a
 *  Liquid name, each from the currencies first and the emotion prices second; 0 when none is found. */
export function emotionPriceEx(slug: string, name: string, economy: EconomyFeed | null | undefined): number {
  if (!isRecord(economy)) return 0;
  const lower = name.toLowerCase();
  for (const key of [lower, slugWords(slug).toLowerCase(), distilled(lower)]) {
    const currency = own<unknown>(economy.currencies_by_name, key);
    if (isRecord(currency) && positive(currency.price_ex)) return currency.price_ex;
    const price = own<unknown>(economy.emotions_by_name, key);
    if (positive(price)) return price;
  }
  return 0;
}

function viewOf(anoint: Anoint, bySlug: Map<string, Emotion>, economy: EconomyFeed | null | undefined): AnointView {
  const emotions = anoint.emotions.map((slug): AnointEmotion => {
    const known = bySlug.get(slug);
    const name = known?.name ?? slugWords(slug);
    const short = known?.short ?? lastWord(name);
    return { slug, name, short, priceEx: emotionPriceEx(slug, name, economy) };
  });
  return { name: anoint.name, stats: anoint.stats, emotions, totalEx: round1(emotions.reduce((s, e) => s + e.priceEx, 0)) };
}

function slugIndex(emotions: Emotion[]): Map<string, Emotion> {
  // For a repeated slug the last entry counts.
  return new Map(emotions.map((e) => [e.slug, e]));
}

const ALLOCATES = /^Allocates\s+(.+)$/i;
const TOP_ANOINTS = 4;

/** The inspection of an emotion or an amulet, or null when there is nothing to show. */
export function inspectAnoints(
  item: ParsedItem,
  feed: AnointsFeed | null | undefined,
  economy: EconomyFeed | null | undefined,
  activeBuild: Pick<BuildPreset, 'anoint_notable'> | null | undefined,
): AnointInspection | null {
  const anoints = anointsOf(feed);
  if (anoints.length === 0) return null;
  const emotions = emotionsOf(feed);
  const bySlug = slugIndex(emotions);

  const title = item.titleName.trim().toLowerCase();
  const emotion = emotions.find((e) => {
    const lower = e.name.toLowerCase();
    return lower === title || distilled(lower) === title;
  });
  if (emotion) {
    const using = anoints
      .map((a, i) => ({ a, i }))
      .filter(({ a }) => a.emotions.includes(emotion.slug))
      .sort((x, y) => y.a.recommendedCount - x.a.recommendedCount || x.i - y.i)
      .slice(0, TOP_ANOINTS)
      .map(({ a }) => viewOf(a, bySlug, economy));
    return { kind: 'emotion', emotionName: emotion.name, topAnointsUsingEmotion: using };
  }

  if (item.inferredSlot !== 'amulet') return null;
  let allocatedName: string | null = null;
  for (const line of item.modLines) {
    const m = ALLOCATES.exec(cleanModLine(line));
    if (m) {
      allocatedName = m[1].trim();
      break;
    }
  }
  const lookup = (name: string | null) => {
    if (name === null) return null;
    const key = name.trim().toLowerCase();
    const found = anoints.find((a) => a.name.toLowerCase() === key);
    return found ? viewOf(found, bySlug, economy) : null;
  };
  const notable = nonEmpty(activeBuild?.anoint_notable) ? activeBuild.anoint_notable : null;
  const allocated = lookup(allocatedName);
  const buildBis = lookup(notable);
  if (allocatedName === null && !buildBis) return null;
  const matchesBuildBis = allocatedName !== null && notable !== null && allocatedName.toLowerCase() === notable.trim().toLowerCase();
  return { kind: 'amulet', allocated, buildBis, matchesBuildBis };
}

/** Whether the section below the card shows: an amulet inspection, or an emotion used by an anoint. */
export function hasInspectorContent(inspection: AnointInspection | null | undefined): inspection is AnointInspection {
  return !!inspection && (inspection.kind === 'amulet' || inspection.topAnointsUsingEmotion.length > 0);
}

/** An anoint's cost: its total priced at `meta.divine_ex` (240 without one), or null when unpriced. */
export function anointCostText(view: AnointView, economy: EconomyFeed | null | undefined): string | null {
  return view.totalEx > 0 ? formatPrice(view.totalEx, shopDivineEx(economy)) : null;
}

/** An emotion chip's price, "({n} Ex)", or null when unpriced. */
export function emotionPriceText(emotion: AnointEmotion): string | null {
  return emotion.priceEx > 0 ? `(${exAmount(emotion.priceEx)} Ex)` : null;
}

/** The recipe as its emotions' short names. */
export function recipeText(view: AnointView): string {
  return view.emotions.map((e) => e.short).join(' + ');
}

/** An emotion row's total, "~{n} Ex", or null when unpriced. */
export function anointTotalText(view: AnointView): string | null {
  return view.totalEx > 0 ? `~${exAmount(view.totalEx)} Ex` : null;
}
