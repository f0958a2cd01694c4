// How well an item fills a slot of each build, and which builds list a unique.
import type { BuildPreset, BuildSlot } from '../documents';
import type { BuildFit, BuildFitResult, ItemMod, MatchedAffix, ModStrength, ParsedItem, UniqueBuildUse } from './types';
import { kindsMatch, statKind, type StatKind } from './matching';
import { rateModStrength } from './rolls';
import { weaponFamilyOf } from './parser';
import { num, roundHalfUp } from './numbers';

export const STRONG_FIT_SCORE = 65;
export const USABLE_FIT_SCORE = 46;

const str = (v: unknown): string => (typeof v === 'string' ? v : '');
const slotsOf = (preset: BuildPreset): BuildSlot[] => (Array.isArray(preset.slots) ? preset.slots : []);
// What the slot search reads of a build's slot, read once per slot of the documents (every item asks
// every build).
interface SlotWords {
  key: string;
  slot: string;
  weaponFamily?: string;
  defenceKinds?: Set<DefenceKind>;
}
const slotWordsCache = new WeakMap<BuildSlot, SlotWords>();
function slotWords(slot: BuildSlot): SlotWords {
  let w = slotWordsCache.get(slot);
  if (!w) slotWordsCache.set(slot, (w = { key: str(slot.key).toLowerCase(), slot: str(slot.slot).toLowerCase() }));
  return w;
}
const slotHas = (slot: BuildSlot, word: string) => {
  const w = slotWords(slot);
  return w.key.includes(word) || w.slot.includes(word);
};
function slotWeaponFamily(slot: BuildSlot): string {
  const w = slotWords(slot);
  return (w.weaponFamily ??= weaponFamilyOf(`${str(slot.base)} ${str(slot.item_class)} ${str(slot.slot)}`));
}

/** The build's slot the item would fill, or null. */
export function findBuildSlot(preset: BuildPreset, item: ParsedItem): BuildSlot | null {
  if (item.inferredSlot === '') return null;
  const slots = slotsOf(preset);
  if (item.inferredSlot === 'weapon') {
    const slot = slots.find((s) => slotHas(s, 'weapon'));
    if (!slot) return null;
    const family = slotWeaponFamily(slot);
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

function baseMultiplier(slot: BuildSlot, item: ParsedItem, jewel: boolean, lines: ItemLines): number {
  const slotBase = str(slot.base);
  if (jewel && item.baseName !== '' && slotBase !== '') {
    const base = item.baseName.toLowerCase();
    const secondary = str(slot.secondary_base).toLowerCase();
    const fits = base.includes(slotBase.toLowerCase()) || (secondary !== '' && base.includes(secondary));
    return fits ? 1 : 0.88;
  }
  const itemClass = str(slot.item_class);
  if (ARMOUR_SLOTS.has(str(slot.key)) && itemClass !== '') {
    const wanted = (slotWords(slot).defenceKinds ??= slotDefenceKinds(itemClass));
    const has = lines.defenceKinds;
    if (wanted.size > 0 && has.size > 0) {
      const shared = [...wanted].filter((k) => has.has(k)).length;
      if (shared === wanted.size && shared === has.size) return 1.08;
      return shared > 0 ? 0.82 : 0.62;
    }
  }
  return 1;
}

/** What fitting one item to every build needs of its lines, each worked out once: what the line does,
 *  its ItemMod, its strength (for jewel slots and others) and its answer to every label. */
class ItemLines {
  readonly raw: readonly string[];
  private readonly kinds: StatKind[];
  private readonly mods: (ItemMod | undefined)[];
  private readonly strengths: [(ModStrength | undefined)[], (ModStrength | undefined)[]];
  // Label -> the indices of the lines it matches, in line order: as that very modifier, and as one that
  // gives what it asks.
  private readonly answers: Record<'same' | 'fit', Map<string, number[]>> = { same: new Map(), fit: new Map() };
  readonly defenceKinds: Set<DefenceKind>;

  constructor(item: ParsedItem) {
    this.raw = item.modLines;
    this.kinds = this.raw.map((l) => statKind(l));
    const byLine = new Map<string, ItemMod>();
    for (const m of item.parsedMods) if (!byLine.has(m.rawLine)) byLine.set(m.rawLine, m);
    this.mods = this.raw.map((l) => byLine.get(l));
    this.strengths = [[], []];
    this.defenceKinds = itemDefenceKinds(item);
  }

  matching(label: string, mode: 'same' | 'fit'): readonly number[] {
    let found = this.answers[mode].get(label);
    if (!found) {
      const l = statKind(label);
      found = [];
      for (let i = 0; i < this.kinds.length; i++) if (kindsMatch(l, this.kinds[i], mode)) found.push(i);
      this.answers[mode].set(label, found);
    }
    return found;
  }

  mod(index: number): ItemMod | undefined {
    return this.mods[index];
  }

  strength(index: number, jewel: boolean): ModStrength {
    const cache = this.strengths[jewel ? 1 : 0];
    return (cache[index] ??= rateModStrength(this.raw[index], jewel));
  }
}

function scoreFit(preset: BuildPreset, item: ParsedItem, lines: ItemLines): BuildFit | null {
  const slot = findBuildSlot(preset, item);
  if (!slot) return null;
  const jewel = slot.key === 'jewel';
  const affixes = Array.isArray(slot.affixes) ? slot.affixes : [];
  const counted = affixes.slice(0, jewel ? 4 : 6);
  const denominator = counted.reduce((s, a) => s + num(a?.weight), 0) || 1;

  const taken = new Uint8Array(lines.raw.length);
  // Affix index -> its line. A line goes first to an affix that is that very modifier, then the affixes
  // still open take, in their order, lines that give what they ask (an all-elemental line for a fire
  // resistance affix when the slot wants no all-elemental resistance).
  const lineOf = new Map<number, number>();
  for (const mode of ['same', 'fit'] as const) {
    affixes.forEach((affix, a) => {
      if (lineOf.has(a)) return;
      const index = lines.matching(str(affix?.label), mode).find((i) => taken[i] === 0);
      if (index === undefined) return;
      lineOf.set(a, index);
      // A line that occurs twice is taken with its first occurrence, as a set of taken lines would.
      const line = lines.raw[index];
      for (let i = index; i < lines.raw.length; i++) if (lines.raw[i] === line) taken[i] = 1;
    });
  }
  const matched: MatchedAffix[] = [];
  let weighted = 0;
  affixes.forEach((affix, a) => {
    const index = lineOf.get(a);
    if (index === undefined) return;
    const strength = lines.strength(index, jewel);
    const mod = lines.mod(index);
    matched.push({
      affix,
      matchedLine: lines.raw[index],
      rollValue: strength.value,
      affixBadge: affixBadgeOf(mod),
      rollPct: mod ? mod.rollPct : null,
    });
    weighted += num(affix.weight) * strength.factor;
  });

  const raw = roundHalfUp((weighted / denominator) * 100 * baseMultiplier(slot, item, jewel, lines));
  return {
    preset,
    slot,
    score: Math.max(0, Math.min(100, raw)),
    matched,
    tradeCategory: typeof slot.trade_category === 'string' ? slot.trade_category : null,
  };
}

/** One build's fit for the item, or null when the build has no slot for it. */
export function scoreBuildFit(preset: BuildPreset, item: ParsedItem): BuildFit | null {
  return scoreFit(preset, item, new ItemLines(item));
}

const topScore = (p: BuildPreset) => num(p.top_score);

/** Every build's fit, best first, with the best fit and the strong and usable counts. */
export function fitBuilds(item: ParsedItem, builds: readonly BuildPreset[]): BuildFitResult {
  const fits: { fit: BuildFit; order: number }[] = [];
  const lines = new ItemLines(item);
  builds.forEach((preset, order) => {
    const fit = scoreFit(preset, item, lines);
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
