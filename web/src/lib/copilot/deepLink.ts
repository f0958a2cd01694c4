// Reading a tarvik:// sync link: which build, which stage, which build-planner model.

export interface SyncLink {
  /** A build key or slug, matched exactly against the build list. */
  build: string;
  /** The stage asked for; NaN when `lvl` is no number. Only the five stage levels are taken. */
  lvl: number;
  /** The build-planner model, or null for the default one. */
  model: string | null;
}

/** Longest link value taken; a longer one makes the whole link void. */
export const MAX_LINK_VALUE = 120;
export const DEFAULT_LINK_LEVEL = 60;

// Values end up in download addresses and file names: nothing that could walk a path.
function pathLike(value: string, slashes: number): boolean {
  return value.includes('\\') || value.includes('..') || /[\u0000-\u001f\u007f]/.test(value) || value.split('/').length - 1 > slashes;
}

/**
 * The sync request a link carries (standard query decoding), or null for a text that does not parse as
 * an address, lacks `build`, or carries an over-long or path-like value.
 */
export function parseSyncLink(text: string): SyncLink | null {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  const q = url.searchParams;
  const build = q.get('build') ?? '';
  const lvl = q.get('lvl') || String(DEFAULT_LINK_LEVEL);
  const model = q.get('model') || null;
  if (build === '') return null;
  if ([build, lvl, model ?? ''].some((v) => v.length > MAX_LINK_VALUE)) return null;
  // A build key holds one slash ("druid/frost-wolf"); a model is one name.
  if (pathLike(build, 1) || (model !== null && pathLike(model, 0))) return null;
  return { build, lvl: Number(lvl), model };
}

/** The first build whose key or slug equals `name` exactly, letter case included. */
export function findLinkedBuild<B extends { key: string; slug: string }>(name: string, builds: readonly B[]): B | null {
  return builds.find((b) => b.key === name || b.slug === name) ?? null;
}

/** What the co-pilot says of a link dropped because the build list is missing. */
export function linkIgnoredText(build: string): string {
  return `Link for ${build} ignored: the build list is not loaded`;
}
