// Whether a build's wanted modifier (a label in words) and a modifier line name the same thing. Two
// separate rule sets: one for an item's own lines, one for Trade2 listing lines.
import { normalizeStatText } from './rolls';

const any = (text: string, words: readonly string[]) => words.some((w) => text.includes(w));

const DAMAGE_TYPES = ['physical', 'cold', 'fire', 'lightning', 'chaos'] as const;
const ELEMENTS = new Set(['fire', 'cold', 'lightning']);
const SKILL_LEVEL_WORDS = ['melee', 'spell', 'projectile', 'minion', 'cold', 'fire', 'lightning', 'chaos', 'physical', 'all'];
const DEFENCES = ['armour', 'evasion', 'energy shield'] as const;
const NOT_DEFENCE = ['deflection', 'recharge', 'faster start', 'threshold'];
const OVERLAP_SKIP = new Set(['damage', 'attacks', 'attack', 'skills', 'skill', 'bonus', 'rating', 'effect']);

// Words both texts must contain for a match (step 4 and step 8 of the label test).
const SHARED_EARLY = ['movement speed', 'maximum life', 'spirit', 'rarity', 'charm slot', 'attack speed', 'cast speed'];
const SHARED_LATE = [
  'shapeshift', 'minion', 'leech', 'spell damage', 'elemental damage', 'projectile', 'physical damage',
  'cold damage', 'fire damage', 'lightning damage', 'chaos damage',
];
const SHARED_DEFENCE = ['energy shield', 'armour', 'evasion', 'mana', 'strength', 'dexterity', 'intelligence'];

const isDefenceText = (t: string) => any(t, DEFENCES) && !any(t, NOT_DEFENCE);
const isPercentText = (t: string) => t.includes('%') || t.includes('increased');

// Word lists of recent texts: labels and lines recur across builds and appraisals. Cleared when full.
const wordCache = new Map<string, string[]>();
const WORD_CACHE_LIMIT = 4096;

function overlapWords(text: string): string[] {
  let words = wordCache.get(text);
  if (words === undefined) {
    words = normalizeStatText(text)
      .split(' ')
      .filter((w) => w.length >= 4 && !OVERLAP_SKIP.has(w));
    if (text.length <= 1000) {
      if (wordCache.size >= WORD_CACHE_LIMIT) wordCache.clear();
      wordCache.set(text, words);
    }
  }
  return words;
}

/** Bit i set when `text` contains words[i]. */
function wordBits(text: string, words: readonly string[]): number {
  let bits = 0;
  for (let i = 0; i < words.length; i++) if (text.includes(words[i])) bits |= 1 << i;
  return bits;
}

const DEFENCE_BITS = DEFENCES.map((_, i) => 1 << i);
const countBits = (bits: number) => DEFENCE_BITS.filter((b) => bits & b).length;

/** What the label test asks of one lower-cased text, a label or a line, each read once. */
export interface MatchFacts {
  damage: number; // DAMAGE_TYPES
  early: number; // SHARED_EARLY
  late: number; // SHARED_LATE
  sharedDefence: number; // SHARED_DEFENCE
  skillWords: number; // SKILL_LEVEL_WORDS
  defences: number; // DEFENCES
  resistance: boolean;
  allEle: boolean; // a line's all-elemental resistance
  singleEle: boolean; // a line's fire, cold or lightning resistance
  anyEleLabel: boolean; // a label for any elemental resistance
  armourEle: boolean;
  skillSpeed: boolean;
  anySpeed: boolean;
  critical: boolean;
  fireRes: boolean;
  coldRes: boolean;
  lightningRes: boolean;
  chaosRes: boolean;
  fireResistance: boolean;
  coldResistance: boolean;
  lightningResistance: boolean;
  chaosResistance: boolean;
  allEleRes: boolean;
  eleRes: boolean;
  chaos: boolean;
  levelOf: boolean;
  attackDamage: boolean;
  attackDamageLine: boolean;
  defenceText: boolean;
  percent: boolean;
  attribute: boolean;
  attributeLine: boolean;
  overlap: readonly string[];
}

/** The facts of a lower-cased text. */
export function matchFacts(t: string): MatchFacts {
  const resistance = t.includes('resistance');
  return {
    damage: wordBits(t, DAMAGE_TYPES),
    early: wordBits(t, SHARED_EARLY),
    late: wordBits(t, SHARED_LATE),
    sharedDefence: wordBits(t, SHARED_DEFENCE),
    skillWords: wordBits(t, SKILL_LEVEL_WORDS),
    defences: wordBits(t, DEFENCES),
    resistance,
    allEle: resistance && t.includes('all elemental'),
    singleEle: resistance && any(t, ['fire resistance', 'cold resistance', 'lightning resistance']),
    anyEleLabel: resistance && t.includes('fire') && t.includes('cold') && t.includes('lightning'),
    armourEle: t.includes('armour') && t.includes('elemental damage'),
    skillSpeed: t.includes('skill speed'),
    anySpeed: any(t, ['skill speed', 'attack speed', 'cast speed']),
    critical: t.includes('critical'),
    fireRes: t.includes('fire res'),
    coldRes: t.includes('cold res'),
    lightningRes: t.includes('lightning res'),
    chaosRes: t.includes('chaos res'),
    fireResistance: t.includes('fire resistance'),
    coldResistance: t.includes('cold resistance'),
    lightningResistance: t.includes('lightning resistance'),
    chaosResistance: t.includes('chaos resistance'),
    allEleRes: t.includes('all elemental res'),
    eleRes: t.includes('elemental res'),
    chaos: t.includes('chaos'),
    levelOf: t.includes('level of'),
    attackDamage: t.includes('attack damage'),
    attackDamageLine: any(t, ['attack damage', 'damage with attacks']),
    defenceText: isDefenceText(t),
    percent: isPercentText(t),
    attribute: t.includes('attribute'),
    attributeLine: any(t, ['attributes', 'strength', 'dexterity', 'intelligence']),
    overlap: overlapWords(t),
  };
}

// Facts of recent labels: the builds share a few dozen. Cleared when full.
const labelFactsCache = new Map<string, MatchFacts>();

/** The facts of a lower-cased label, kept for the next item. */
export function labelFacts(l: string): MatchFacts {
  let f = labelFactsCache.get(l);
  if (f === undefined) {
    f = matchFacts(l);
    if (l.length <= 1000) {
      if (labelFactsCache.size >= WORD_CACHE_LIMIT) labelFactsCache.clear();
      labelFactsCache.set(l, f);
    }
  }
  return f;
}

const ELEMENT_BITS = wordBits('fire cold lightning', DAMAGE_TYPES);

/** A build label (slot affix or trade stat) against one of an item's modifier lines, raw or clean. */
export function affixMatchesLine(label: string, line: string): boolean {
  return factsMatch(labelFacts(label.toLowerCase()), matchFacts(line.toLowerCase()));
}

/** The label test on the facts of a label (l) and a line (m). */
export function factsMatch(l: MatchFacts, m: MatchFacts): boolean {
  // 1. A label for any elemental resistance.
  if (l.anyEleLabel) return m.singleEle || m.allEle;
  // 2. Armour applying to elemental damage is its own modifier.
  if (l.armourEle || m.armourEle) return l.armourEle && m.armourEle;
  // 3. A damage type the label names must be on the line (elements excused by an all-elemental line).
  const missing = l.damage & ~m.damage;
  if (missing !== 0 && (!m.allEle || (missing & ~ELEMENT_BITS) !== 0)) return false;
  // 4.
  if ((l.early & m.early) !== 0) return true;
  if (l.skillSpeed && m.anySpeed) return true;
  if (l.critical && m.critical) return true;
  if (l.fireRes && (m.fireResistance || m.allEle)) return true;
  if (l.coldRes && (m.coldResistance || m.allEle)) return true;
  if (l.lightningRes && (m.lightningResistance || m.allEle)) return true;
  if (l.chaosRes && m.chaosResistance) return true;
  // 5, 6.
  if (l.allEleRes) return m.allEle;
  if (l.eleRes && m.resistance && !m.chaos) return true;
  // 7. Skill levels of the same kind.
  if (l.levelOf && m.levelOf && (l.skillWords & m.skillWords) !== 0) return true;
  // 8.
  if ((l.late & m.late) !== 0) return true;
  if (l.attackDamage && m.attackDamageLine) return true;
  // 9. Defences: percentage against percentage, flat against flat, the same defence types.
  if (l.defenceText && m.defenceText) {
    if (l.percent !== m.percent) return false;
    const lk = countBits(l.defences);
    const mk = countBits(m.defences);
    if (lk > 1 || mk > 1) return l.defences === m.defences;
    return (l.defences & m.defences) !== 0;
  }
  // 10.
  if ((l.sharedDefence & m.sharedDefence) !== 0) return true;
  if (l.attribute && m.attributeLine) return true;
  // 11. Word overlap.
  if (l.overlap.length === 0) return false;
  const lineWords = new Set(m.overlap);
  const found = l.overlap.filter((w) => lineWords.has(w)).length;
  return found >= Math.min(2, l.overlap.length);
}

interface ListingRule {
  when: (a: string) => boolean;
  match: (n: string) => boolean;
}

const c = (w: string) => (t: string) => t.includes(w);
const c2 = (...ws: string[]) => (t: string) => any(t, ws);

const LISTING_RULES: ListingRule[] = [
  { when: c('all elemental res'), match: c('all elemental res') },
  { when: c('fire res'), match: (n) => n.includes('fire res') && !n.includes('all elemental') },
  { when: c('cold res'), match: (n) => n.includes('cold res') && !n.includes('all elemental') },
  { when: c('lightning res'), match: (n) => n.includes('lightning res') && !n.includes('all elemental') },
  { when: c('chaos res'), match: c('chaos res') },
  { when: c('maximum life'), match: c('to maximum life') },
  { when: c('energy shield'), match: c('energy shield') },
  { when: c('evasion'), match: c('evasion') },
  { when: c('armour'), match: c('armour') },
  { when: c('movement speed'), match: c('movement speed') },
  { when: c('attack speed'), match: c('attack speed') },
  { when: c('cast speed'), match: c('cast speed') },
  { when: c('spirit'), match: c('to spirit') },
  { when: c('rarity'), match: c('rarity of items') },
  { when: c2('level of', '+skill', 'skill level'), match: c('to level of') },
  { when: c2('critical hit', 'crit chance'), match: c('critical hit chance') },
  { when: c2('critical damage', 'crit bonus'), match: c('critical damage') },
  { when: c('increased physical'), match: c('% increased physical damage') },
  { when: c('elemental damage with attacks'), match: c('elemental damage with attacks') },
  { when: (a) => a.includes('physical damage') && !a.includes('increased'), match: (n) => n.includes('adds') && n.includes('physical damage') },
  { when: c('cold damage'), match: c('cold damage') },
  { when: c('fire damage'), match: c('fire damage') },
  { when: c('lightning damage'), match: c('lightning damage') },
  { when: c('leech'), match: c('leeched') },
  { when: c('charm'), match: c('charm') },
  { when: c('strength'), match: c2('to strength', 'all attributes') },
  { when: c('dexterity'), match: c2('to dexterity', 'all attributes') },
  { when: c('intelligence'), match: c2('to intelligence', 'all attributes') },
  { when: c('all attributes'), match: c('all attributes') },
  { when: c('mana regeneration'), match: c('mana regeneration') },
  { when: c('maximum mana'), match: c('to maximum mana') },
];

/** A Trade2 listing's modifier text against a build's slot-affix label. */
export function listingModMatchesAffix(listingMod: string, label: string): boolean {
  const n = listingMod.toLowerCase();
  const a = label.toLowerCase();
  // A minion's line and the player's own line share their wording ("increased maximum Life") but never
  // stand for each other: a minion label is matched on its own words, a minion line fits no other label.
  const minionLabel = a.includes('minion');
  if (minionLabel !== n.includes('minion')) return false;
  const rule = minionLabel ? undefined : LISTING_RULES.find((r) => r.when(a));
  if (rule) return rule.match(n);
  const words = a
    .replace(/[^a-z0-9\s]/g, ' ')
    .split(/\s+/)
    .filter((w) => w.length >= 4);
  return words.length >= 2 && words.every((w) => n.includes(w));
}
