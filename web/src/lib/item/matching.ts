// Whether a build's wanted modifier (a label in words) and a modifier line name the same thing. Two
// separate rule sets: one for an item's own lines, one for Trade2 listing lines.
import { normalizeStatText } from './rolls';

const both = (l: string, m: string, word: string) => l.includes(word) && m.includes(word);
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
const defenceKinds = (t: string) => DEFENCES.filter((d) => t.includes(d));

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

/** A build label (slot affix or trade stat) against one of an item's modifier lines, raw or clean. */
export function affixMatchesLine(label: string, line: string): boolean {
  const l = label.toLowerCase();
  const m = line.toLowerCase();
  const mAllEle = m.includes('resistance') && m.includes('all elemental');
  const mSingleEle = m.includes('resistance') && any(m, ['fire resistance', 'cold resistance', 'lightning resistance']);

  // 1. A label for any elemental resistance.
  if (l.includes('resistance') && l.includes('fire') && l.includes('cold') && l.includes('lightning')) {
    return mSingleEle || mAllEle;
  }
  // 2. Armour applying to elemental damage is its own modifier.
  const armourEle = (t: string) => t.includes('armour') && t.includes('elemental damage');
  if (armourEle(l) || armourEle(m)) return armourEle(l) && armourEle(m);
  // 3. A damage type the label names must be on the line (elements excused by an all-elemental line).
  for (const type of DAMAGE_TYPES) {
    if (l.includes(type) && !m.includes(type) && !(ELEMENTS.has(type) && mAllEle)) return false;
  }
  // 4.
  if (SHARED_EARLY.some((w) => both(l, m, w))) return true;
  if (l.includes('skill speed') && any(m, ['skill speed', 'attack speed', 'cast speed'])) return true;
  if (both(l, m, 'critical')) return true;
  if (l.includes('fire res') && (m.includes('fire resistance') || mAllEle)) return true;
  if (l.includes('cold res') && (m.includes('cold resistance') || mAllEle)) return true;
  if (l.includes('lightning res') && (m.includes('lightning resistance') || mAllEle)) return true;
  if (l.includes('chaos res') && m.includes('chaos resistance')) return true;
  // 5, 6.
  if (l.includes('all elemental res')) return mAllEle;
  if (l.includes('elemental res') && m.includes('resistance') && !m.includes('chaos')) return true;
  // 7. Skill levels of the same kind.
  if (both(l, m, 'level of') && SKILL_LEVEL_WORDS.some((w) => both(l, m, w))) return true;
  // 8.
  if (SHARED_LATE.some((w) => both(l, m, w))) return true;
  if (l.includes('attack damage') && any(m, ['attack damage', 'damage with attacks'])) return true;
  // 9. Defences: percentage against percentage, flat against flat, the same defence types.
  if (isDefenceText(l) && isDefenceText(m)) {
    if (isPercentText(l) !== isPercentText(m)) return false;
    const lk = defenceKinds(l);
    const mk = defenceKinds(m);
    if (lk.length > 1 || mk.length > 1) return lk.length === mk.length && lk.every((k) => mk.includes(k));
    return lk.some((k) => mk.includes(k));
  }
  // 10.
  if (SHARED_DEFENCE.some((w) => both(l, m, w))) return true;
  if (l.includes('attribute') && any(m, ['attributes', 'strength', 'dexterity', 'intelligence'])) return true;
  // 11. Word overlap.
  const labelWords = overlapWords(l);
  if (labelWords.length === 0) return false;
  const lineWords = new Set(overlapWords(m));
  const found = labelWords.filter((w) => lineWords.has(w)).length;
  return found >= Math.min(2, labelWords.length);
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
  const rule = LISTING_RULES.find((r) => r.when(a));
  if (rule) return rule.match(n);
  const words = a
    .replace(/[^a-z0-9\s]/g, ' ')
    .split(/\s+/)
    .filter((w) => w.length >= 4);
  return words.length >= 2 && words.every((w) => n.includes(w));
}
