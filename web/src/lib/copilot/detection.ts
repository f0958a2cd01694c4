// Matching a build detected from the game's files against the build list.
import type { DetectedBuild } from '../feeds';

export interface MatchableBuild {
  key: string;
  slug: string;
  title: string;
  top_ascendancy?: string | null;
}

function text(v: unknown): string | null {
  return typeof v === 'string' && v !== '' ? v : null;
}

/** The build of `list` that a detection names, or null. The first rule that finds one wins. */
export function matchDetectedBuild<B extends MatchableBuild>(detected: DetectedBuild | null | undefined, list: readonly B[]): B | null {
  if (!detected || list.length === 0) return null;

  const buildKey = text(detected.build_key);
  if (buildKey) {
    const wanted = buildKey.toLowerCase();
    const hit = list.find((b) => String(b.key).toLowerCase() === wanted);
    if (hit) return hit;
  }

  const nameHint = text(detected.name_hint);
  if (nameHint) {
    const hint = nameHint.toLowerCase();
    const byTitle = list.filter((b) => hint.includes(String(b.title).toLowerCase())).sort((a, b) => String(b.title).length - String(a.title).length);
    if (byTitle.length > 0) return byTitle[0];

    let candidate: B | null = null;
    let best = 0;
    for (const b of list) {
      const words = `${b.title} ${b.top_ascendancy ?? ''}`
        .toLowerCase()
        .split(/[^a-z0-9]+/)
        .filter((w) => w.length >= 4);
      const count = words.filter((w) => hint.includes(w)).length;
      if (count >= 2 && (candidate === null || count > best)) {
        candidate = b;
        best = count;
      }
    }
    if (candidate) return candidate;
  }

  const slugHint = text(detected.slug_hint);
  if (slugHint) {
    const slug = slugHint.toLowerCase();
    const hit = list.find((b) => String(b.slug).toLowerCase() === slug || String(b.key).toLowerCase().endsWith(`/${slug}`));
    if (hit) return hit;
  }
  return null;
}

/** The campaign stage for an area level: none for 0 or no level. */
export function stageForAreaLevel(level: number | null | undefined): number | null {
  if (!level) return null;
  if (level <= 19) return 15;
  if (level <= 34) return 30;
  if (level <= 49) return 45;
  if (level <= 66) return 60;
  return 90;
}
