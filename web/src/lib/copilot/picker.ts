// The co-pilot's build list: ranks, class chips, the picker's filter, score badges and stage chips.
import type { BuildPreset } from '../documents';

export type PickerBuild = Pick<BuildPreset, 'key' | 'slug' | 'class_slug' | 'class_name' | 'title' | 'top_ascendancy'>;

/** Each build's 1-based place in the list, by key. */
export function buildRanks(builds: readonly { key: string }[]): Map<string, number> {
  const ranks = new Map<string, number>();
  builds.forEach((b, i) => {
    if (!ranks.has(b.key)) ranks.set(b.key, i + 1);
  });
  return ranks;
}

export interface BuildClass {
  slug: string;
  name: string;
  count: number;
}

/** One entry per class: the first build's class name and the class's build count, ordered by name. */
export function buildClasses(builds: readonly PickerBuild[]): BuildClass[] {
  const bySlug = new Map<string, BuildClass>();
  for (const b of builds) {
    const c = bySlug.get(b.class_slug);
    if (c) c.count += 1;
    else bySlug.set(b.class_slug, { slug: b.class_slug, name: b.class_name, count: 1 });
  }
  return [...bySlug.values()].sort((a, b) => String(a.name).localeCompare(String(b.name)));
}

/** The builds the picker lists: of the chosen class ("all" for every class) and holding the search text. */
export function pickerBuilds<B extends PickerBuild>(builds: readonly B[], classFilter: string, search: string): B[] {
  const wanted = search.trim().toLowerCase();
  return builds.filter((b) => {
    if (classFilter !== 'all' && b.class_slug !== classFilter) return false;
    if (wanted === '') return true;
    const text = [b.title, b.class_name, b.top_ascendancy ?? '', b.slug].join(' ').toLowerCase();
    return text.includes(wanted);
  });
}

export type ScoreBadgeStyle = 'emerald' | 'gold' | 'neutral';

/** At least 84 emerald, at least 78 gold, else neutral; a missing score counts as 0. */
export function scoreBadgeStyle(score: number | null | undefined): ScoreBadgeStyle {
  const s = typeof score === 'number' && Number.isFinite(score) ? score : 0;
  if (s >= 84) return 'emerald';
  if (s >= 78) return 'gold';
  return 'neutral';
}

/** The badge text: the score with one decimal (rounded half up), or null without a score. */
export function scoreBadgeText(score: number | null | undefined): string | null {
  if (typeof score !== 'number' || !Number.isFinite(score)) return null;
  return (Math.floor(score * 10 + 0.5) / 10).toFixed(1);
}

export const STAGE_CHIPS = [
  { level: 15, label: 'Act 1' },
  { level: 30, label: 'Act 2' },
  { level: 45, label: 'Act 3' },
  { level: 60, label: 'Acts 4–6' },
  { level: 90, label: 'Lv 90' },
] as const;
