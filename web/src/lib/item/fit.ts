// How well an item fills a slot of each build, and which builds list a unique.
import type { BuildPreset, BuildSlot } from '../documents';
import type { BuildFit, BuildFitResult, ItemMod, MatchedAffix, ParsedItem, UniqueBuildUse } from './types';
import { affixMatchesLine } from './matching';
import { rateModStrength } from './rolls';
import { weaponFamilyOf } from './parser';
import { num, roundHalfUp } from './numbers';

export const STRONG_FIT_SCORE = 65;
export const USABLE_FIT_SCORE = 46;

const str = (v: unknown): string => (typeof v === 'string' ? v : '');
const slotsOf = (preset: BuildPreset): BuildSlot[] => (Array.isArray(preset.slots) ? preset.slots : []);
const slotHas = (slot: BuildSlot, word: string) =>
  str(slot.key).toLowerCase().includes(word) || str(slot.slot).toLowerCase().includes(word);

/** The build's slot the item would fill, or null. */
export function findBuildSlot(preset: BuildPreset, item: ParsedItem): BuildSlot | null {
  if (item.inferredSlot === '') return null;
  const slots = slotsOf(preset);
  if (item.inferredSlot === 'weapon') {
    const slot = slots.find((s) => slotHas(s, 'weapon'));
    if (!slot) return null;
    const family = weaponFamilyOf(`${str(slot.base)} ${str(slot.item_class)} ${str(slot.slot)}`);
    return family !== '' && family !== item.weaponFamily ? null : slot;
  }
  return slots.find((s) => slotHas(s, item.inferredSlot)) ?? null;
}

/** The ItemMod of a modifier line: the first whose raw line is that line. */
export function modOfLine(item: ParsedItem, line: string): ItemMod | undefined {
  return item.parsedMods.find((m) => m.rawLine === line);
}

/** "P1", "S3"; the affix type alone without a tier; null without an affix type. */
export function affixBadgeOf(mod: ItemMod | undefined): string | null {
  if (!mod || mod.affixType === null) return null;
  return mod.tier ? `${mod.affixType}${mod.tier}` : mod.affixType;
}

type DefenceKind = 'armour' | 'evasion' | 'es';

function slotDefenceKinds(itemClass: string): Set<DefenceKind> {
  const c = itemClass.toLowerCase();
  const kinds = new Set<DefenceKind>();
  if (c.includes('armour/') || c.startsWith('armour ') || c.includes('/armour')) kinds.add('armour');
  if (c.includes('evasion')) kinds.add('evasion');
  if (c.includes('energy shield')) kinds.add('es');
  return kinds;
}

function itemDefenceKinds(item: ParsedItem): Set<DefenceKind> {
  const kinds = new Set<DefenceKind>();
  if (item.defenses.armour > 0) kinds.add('armour');
  if (item.defenses.evasion > 0) kinds.add('evasion');
  if (item.defenses.es > 0) kinds.add('es');
  return kinds;
}

const ARMOUR_SLOTS = new Set(['body', 'helmet', 'gloves', 'boots']);

function baseMultiplier(slot: BuildSlot, item: ParsedItem, jewel: boolean): number {
  const slotBase = str(slot.base);
  if (jewel && item.baseName !== '' && slotBase !== '') {
    const base = item.baseName.toLowerCase();
    const secondary = str(slot.secondary_base).toLowerCase();
    const fits = base.includes(slotBase.toLowerCase()) || (secondary !== '' && base.includes(secondary));
    return fits ? 1 : 0.88;
  }
  const itemClass = str(slot.item_class);
  if (ARMOUR_SLOTS.has(str(slot.key)) && itemClass !== '') {
    const wanted = slotDefenceKinds(itemClass);
    const has = itemDefenceKinds(item);
    if (wanted.size > 0 && has.size > 0) {
      const shared = [...wanted].filter((k) => has.has(k)).length;
      if (shared === wanted.size && shared === has.size) return 1.08;
      return shared > 0 ? 0.82 : 0.62;
    }
  }
  return 1;
}

type LineMatcher = (label: string, line: string) => boolean;

/** affixMatchesLine with its answers kept: the builds share most of their labels. */
function memoMatcher(): LineMatcher {
  const answers = new Map<string, Map<string, boolean>>();
  return (label, line) => {
    let byLine = answers.get(label);
    if (!byLine) answers.set(label, (byLine = new Map()));
    let answer = byLine.get(line);
    if (answer === undefined) byLine.set(line, (answer = affixMatchesLine(label, line)));
    return answer;
  };
}

/** One build's fit for the item, or null when the build has no slot for it. */
export function scoreBuildFit(preset: BuildPreset, item: ParsedItem, matches: LineMatcher = affixMatchesLine): BuildFit | null {
  const slot = findBuildSlot(preset, item);
  if (!slot) return null;
  const jewel = slot.key === 'jewel';
  const affixes = Array.isArray(slot.affixes) ? slot.affixes : [];
  const counted = affixes.slice(0, jewel ? 4 : 6);
  const denominator = counted.reduce((s, a) => s + num(a?.weight), 0) || 1;

  const taken = new Set<string>();
  const matched: MatchedAffix[] = [];
  let weighted = 0;
  for (const affix of affixes) {
    const label = str(affix?.label);
    const line = item.modLines.find((l) => !taken.has(l) && matches(label, l));
    if (line === undefined) continue;
    taken.add(line);
    const strength = rateModStrength(line, jewel);
    const mod = modOfLine(item, line);
    matched.push({
      affix,
      matchedLine: line,
      rollValue: strength.value,
      affixBadge: affixBadgeOf(mod),
      rollPct: mod ? mod.rollPct : null,
    });
    weighted += num(affix.weight) * strength.factor;
  }

  const raw = roundHalfUp((weighted / denominator) * 100 * baseMultiplier(slot, item, jewel));
  return {
    preset,
    slot,
    score: Math.max(0, Math.min(100, raw)),
    matched,
    tradeCategory: typeof slot.trade_category === 'string' ? slot.trade_category : null,
  };
}

const topScore = (p: BuildPreset) => num(p.top_score);

/** Every build's fit, best first, with the best fit and the strong and usable counts. */
export function fitBuilds(item: ParsedItem, builds: readonly BuildPreset[]): BuildFitResult {
  const fits: { fit: BuildFit; order: number }[] = [];
  const matches = memoMatcher();
  builds.forEach((preset, order) => {
    const fit = scoreBuildFit(preset, item, matches);
    if (fit) fits.push({ fit, order });
  });
  fits.sort((a, b) => b.fit.score - a.fit.score || topScore(b.fit.preset) - topScore(a.fit.preset) || a.order - b.order);
  const rankings = fits.map((f) => f.fit);
  return {
    rankings,
    best: rankings[0] ?? null,
    strongCount: rankings.filter((f) => f.score >= STRONG_FIT_SCORE).length,
    usableCount: rankings.filter((f) => f.score >= USABLE_FIT_SCORE).length,
  };
}

/** The builds that list a unique, core items first, then by the build's score. */
export function findUniqueBuilds(name: string, builds: readonly BuildPreset[]): UniqueBuildUse[] {
  const wanted = name.trim().toLowerCase();
  if (wanted === '') return [];
  const uses: { use: UniqueBuildUse; order: number }[] = [];
  builds.forEach((preset, order) => {
    const uniques = Array.isArray(preset.uniques) ? preset.uniques : [];
    const entry = uniques.find((u) => str(u?.name).trim().toLowerCase() === wanted);
    if (entry) uses.push({ use: { preset, slot: entry.slot, tier: entry.tier }, order });
  });
  const core = (u: UniqueBuildUse) => (u.tier === 'equipped' ? 0 : 1);
  uses.sort((a, b) => core(a.use) - core(b.use) || topScore(b.use.preset) - topScore(a.use.preset) || a.order - b.order);
  return uses.map((u) => u.use);
}
