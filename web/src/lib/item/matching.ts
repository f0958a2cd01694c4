// What a modifier does, read from its words, and whether a build's wanted modifier (a label) and a line
// name the same thing. One reading (`statKind`) serves the item's own lines, Trade2 listing lines, the
// stat a query row sends and the resistance sums.
import { cleanModLine, normalizeStatText } from './rolls';

/** Who a modifier applies to. */
export type StatWho = 'self' | 'minion' | 'ally' | 'totem' | 'enemy';

/** What a text (a label or a modifier line) does. `keys` are ':'-joined segments beginning with `who`;
 *  a segment "*" is one the text leaves open (a loose label such as "Life" or "Armour"). A line has one
 *  key; a label for any of several modifiers ("Fire, Cold or Lightning Resistance") has one per modifier.
 *  `provides` are further modifiers the line fulfils: the elements of a dual-resistance line, attack and
 *  cast speed of an "Attack and Cast Speed" line, the skill kinds of an all-skills level line. `wide`
 *  marks the single elements of an all-elemental line, which a listing does not stand in for. A text of
 *  no known family has no keys and is compared by its words. */
export interface StatKind {
  keys: readonly string[];
  provides: readonly string[];
  wide: readonly string[];
  words: readonly string[];
}

const ELEMENTS = ['fire', 'cold', 'lightning'] as const;
const DAMAGE_TYPES = ['physical', 'fire', 'cold', 'lightning', 'chaos', 'elemental'] as const;
const OVERLAP_SKIP = new Set(['damage', 'attacks', 'attack', 'skills', 'skill', 'bonus', 'rating', 'effect']);

// Words of modifiers this reading does not take apart; such texts are compared by their words.
const UNREAD_RE =
  /\b(?:flasks?|thorns|taken|reflect\w*|convert\w*|stun|block|buildup|magnitude|ailments?|ignite|poison|bleed\w*|freeze|shock|chill|deflect\w*|curse\w*|reserv\w*|requirements?|chance to|against)\b|charm(?! slot)/;

const word = (t: string, w: string) => new RegExp(String.raw`\b${w}\b`).test(t);
const sorted = (parts: string[]) => [...parts].sort().join('+');

function whoOf(t: string): StatWho {
  if (/\bminions\b|\bminion's\b/.test(t) || (/\bminion\b/.test(t) && !/minion skills?\b/.test(t))) return 'minion';
  if (/\b(?:allies|ally|companions?)\b/.test(t)) return 'ally';
  if (/\btotems?\b/.test(t) && !t.includes('level of')) return 'totem';
  if (/^(?:nearby )?enem(?:y|ies)\b/.test(t) || (/\benem(?:y|ies)\b/.test(t) && t.includes('resist'))) return 'enemy';
  return 'self';
}

/** Flat ("+# to …"), increased ("#% increased …") or open, for amounts of life, defences, attributes. */
function amountHow(t: string): string {
  if (/%|\b(?:increased|reduced|more|less)\b/.test(t)) return 'pct';
  if (/[+#\d]|\bto\b|\badds?\b/.test(t)) return 'flat';
  return '*';
}

interface Read {
  keys: string[];
  provides?: string[];
  wide?: string[];
}

function readResistance(t: string): Read {
  const kind = t.includes('maximum') ? 'max' : 'plain';
  const k = (els: string) => `res:${kind}:${els}`;
  const named = ELEMENTS.filter((e) => word(t, e));
  const chaos = word(t, 'chaos');
  if (word(t, 'all') && t.includes('elemental')) return { keys: [k('all-ele')], wide: ELEMENTS.map((e) => k(e)) };
  if (word(t, 'all') && !chaos && named.length === 0) {
    return { keys: [k('all')], provides: [k('all-ele'), k('chaos')], wide: ELEMENTS.map((e) => k(e)) };
  }
  const els: string[] = [...named, ...(chaos ? ['chaos'] : [])];
  // "Fire, Cold or Lightning Resistance", "Elemental Resistances": any one elemental resistance.
  if ((els.length > 1 && word(t, 'or')) || (els.length === 0 && t.includes('elemental'))) {
    return { keys: [...ELEMENTS.map((e) => k(e)), k('all-ele')] };
  }
  if (els.length === 0) return { keys: [k('*')] };
  return { keys: [k(sorted(els))], provides: els.length > 1 ? els.map((e) => k(e)) : [] };
}

function readCritical(t: string): Read | null {
  const chance = /crit(?:ical)?(?: hit| strike)? chance/.test(t);
  const bonus = /crit(?:ical)?(?: hit| strike)? (?:damage|bonus|multiplier)/.test(t);
  if (chance === bonus) return null;
  const what = chance ? 'chance' : 'damage';
  const how = /\b(?:increased|reduced)\b/.test(t) ? 'inc' : /[+#\d]|\bto\b/.test(t) ? 'flat' : '*';
  const scope = /\bspells?\b/.test(t) ? 'spells' : /\battacks?\b/.test(t) ? 'attacks' : '';
  const k = (h: string, s: string) => `crit:${what}:${h}:${s}`;
  // "+#% to" and "#% increased" of one critical stat, and an unscoped line for spells or attacks, give
  // the same thing.
  const provides = [k(how === 'inc' ? 'flat' : 'inc', scope)];
  if (scope === '') for (const s of ['spells', 'attacks']) provides.push(k('inc', s), k('flat', s));
  return { keys: [k(how, scope)], provides };
}

function readLevel(t: string): Read {
  const m = /level of (?:all )?(.*?)\s*(?:skills?|gems?)\b/.exec(t);
  const kind = m ? (m[1].trim() === '' ? 'all' : m[1].trim().replace(/\s+/g, '-')) : '*';
  const k = (x: string) => `level:${x}`;
  if (kind === 'all') return { keys: [k('all')], provides: [k('*')] };
  const spellKinds = ['physical', ...ELEMENTS, 'chaos'].map((e) => k(`${e}-spell`));
  if (kind === 'spell') return { keys: [k(kind)], provides: spellKinds };
  if ((DAMAGE_TYPES as readonly string[]).includes(kind)) return { keys: [k(kind)], provides: [k(`${kind}-spell`)] };
  return { keys: [k(kind)] };
}

function readSpeed(t: string): Read | null {
  const kind = t.includes('attack and cast speed')
    ? 'attack+cast'
    : t.includes('attack speed')
      ? 'attack'
      : t.includes('cast speed')
        ? 'cast'
        : t.includes('skill speed')
          ? 'skill'
          : t.includes('movement speed') && !t.includes('penalty')
            ? 'movement'
            : t.includes('projectile speed')
              ? 'projectile'
              : t.includes('reload speed')
                ? 'reload'
                : null;
  if (kind === null) return null;
  // Skill speed is attack and cast speed at once.
  const also: Record<string, string[]> = {
    'attack+cast': ['attack', 'cast', 'skill'],
    skill: ['attack', 'cast'],
    attack: ['skill'],
    cast: ['skill'],
  };
  return { keys: [`speed:${kind}`], provides: (also[kind] ?? []).map((x) => `speed:${x}`) };
}

/** Life, mana and energy shield as resources: leech, regeneration, recovery and the like; amounts of
 *  life and mana. Energy-shield amounts are defences. */
function readResource(t: string): Read | null {
  const res = word(t, 'life') ? 'life' : word(t, 'mana') ? 'mana' : t.includes('energy shield') ? 'es' : null;
  if (res === null) return null;
  const sub = /leech/.test(t)
    ? 'leech'
    : /regenerat/.test(t)
      ? 'regen'
      : /recoup/.test(t)
        ? 'recoup'
        : res === 'es' && /recharge|faster start/.test(t)
          ? 'recharge'
          : /recover/.test(t)
            ? 'recovery'
            : /\bcosts?\b/.test(t)
              ? 'cost'
              : /\b(?:kill(?:ed|s)?|on hit|gain(?:ed|s)?)\b/.test(t)
                ? 'gain'
                : null;
  if (sub !== null) return { keys: [`${res}:${sub}`] };
  if (res === 'es') return null;
  // An amount: the text ends with the resource ("+# to maximum Life", "#% increased Totem Life", "Life").
  if (new RegExp(String.raw`\b${res}$`).test(t)) return { keys: [`${res}:max:${amountHow(t)}`] };
  return null;
}

function readDefence(t: string): Read | null {
  const kinds: string[] = [];
  if (/\barmour\b/.test(t)) kinds.push('armour');
  if (t.includes('evasion')) kinds.push('evasion');
  if (t.includes('energy shield')) kinds.push('es');
  if (kinds.length === 0 || /\bbreak|threshold|applies/.test(t)) return null;
  return { keys: [`def:${sorted(kinds)}:${amountHow(t)}`] };
}

const DAMAGE_SCOPES: [RegExp, string][] = [
  [/\bspells?\b/, 'spell'],
  [/\battacks?\b/, 'attack'],
  [/\bmelee\b/, 'melee'],
  [/\bprojectiles?\b/, 'projectile'],
  [/shapeshift/, 'shapeshift'],
  [/\barea damage\b/, 'area'],
  [/over time/, 'dot'],
  [/\b(bows?|crossbows?|maces?|spears?|quarterstaves|quarterstaffs?|swords?|axes?|daggers?|wands?|staves|staffs?|flails?|claws?)\b/, 'weapon'],
];

function readDamage(t: string): Read | null {
  if (!t.includes('damage')) return null;
  const how = /\badds?\b|\badded\b/.test(t) ? 'added' : /\bextra\b/.test(t) ? 'extra' : /%|\b(?:increased|reduced|more|less)\b/.test(t) ? 'inc' : '*';
  const typed = how === 'extra' ? (/\bextra (\w+)/.exec(t)?.[1] ?? '') : t;
  const type = DAMAGE_TYPES.find((d) => word(typed, d)) ?? 'any';
  let scope = '';
  for (const [re, s] of DAMAGE_SCOPES) {
    const m = re.exec(t);
    if (m) {
      scope = s === 'weapon' ? m[1].replace(/s$/, '') : s;
      break;
    }
  }
  const k = (s: string) => `dmg:${how}:${type}:${s}`;
  // A weapon's own added damage and added damage to attacks are the same thing for a build.
  const provides = how === 'added' && scope === '' ? [k('attack')] : how === 'added' && scope === 'attack' ? [k('')] : [];
  return { keys: [k(scope)], provides };
}

function readAttributes(t: string): Read | null {
  const named = (['dexterity', 'intelligence', 'strength'] as const).filter((a) => t.includes(a)).map((a) => a.slice(0, 3));
  const all = /all attributes/.test(t);
  if (!all && named.length === 0 && !t.includes('attribute')) return null;
  const how = /%|\b(?:increased|reduced)\b/.test(t) ? 'pct' : 'flat';
  const which = all ? 'all' : named.length > 0 ? sorted(named) : '*';
  const k = (w: string) => `attr:${w}:${how}`;
  const provides = all ? ['dex', 'int', 'str'].map(k) : named.length > 1 ? named.map(k) : [];
  return { keys: [k(which)], provides };
}

function readFamily(t: string): Read | null {
  if (t.includes('penetrat')) return { keys: [`pen:${sorted(ELEMENTS.filter((e) => word(t, e))) || 'any'}`] };
  if (/\barmour\b/.test(t) && t.includes('elemental damage')) return { keys: ['armourele'] };
  if (/charm slot/.test(t)) return { keys: ['charmslot'] };
  if (UNREAD_RE.test(t)) return null;
  if (/\blevel of\b|skill levels?|\+\s*skill|^skill level/.test(t)) return readLevel(t);
  if (/\bresist/.test(t)) return readResistance(t);
  const crit = /\bcrit/.test(t) ? readCritical(t) : null;
  if (crit) return crit;
  const speed = /\bspeed\b/.test(t) ? readSpeed(t) : null;
  if (speed) return speed;
  if (/\bspeed\b/.test(t)) return null;
  const resource = readResource(t);
  if (resource) return resource;
  if (word(t, 'life') || word(t, 'mana') || /leech|regenerat|recoup|recharge/.test(t)) return null;
  const defence = readDefence(t);
  if (defence) return defence;
  if (/\barmour\b|evasion|energy shield/.test(t)) return null;
  const damage = readDamage(t);
  if (damage) return damage;
  const attrs = readAttributes(t);
  if (attrs) return attrs;
  if (t.includes('spirit')) return { keys: [`spirit:${amountHow(t)}`] };
  if (t.includes('rarity')) return { keys: ['rarity'] };
  if (t.includes('area of effect')) return { keys: ['aoe'] };
  if (t.includes('accuracy')) return { keys: [`accuracy:${amountHow(t)}`] };
  return null;
}

function overlapWords(t: string): string[] {
  return normalizeStatText(t)
    .split(' ')
    .filter((w) => w.length >= 4 && !OVERLAP_SKIP.has(w));
}

/** What a lower-cased text does (a label, or a modifier line raw or clean). */
export function readStatKind(lower: string): StatKind {
  const t = cleanModLine(lower).replace(/\s+/g, ' ').trim();
  const who = whoOf(t);
  const read = readFamily(t);
  const prefix = (k: string) => `${who}:${k}`;
  return {
    keys: read ? read.keys.map(prefix) : [],
    provides: (read?.provides ?? []).map(prefix),
    wide: (read?.wide ?? []).map(prefix),
    words: overlapWords(t),
  };
}

// Readings of recent texts: labels and lines recur across builds, appraisals and listings. Cleared when
// full.
const kindCache = new Map<string, StatKind>();
const KIND_CACHE_LIMIT = 4096;

/** `readStatKind` of a text in any case, kept for the next item. */
export function statKind(text: string): StatKind {
  const lower = text.toLowerCase();
  let k = kindCache.get(lower);
  if (k === undefined) {
    k = readStatKind(lower);
    if (lower.length <= 1000) {
      if (kindCache.size >= KIND_CACHE_LIMIT) kindCache.clear();
      kindCache.set(lower, k);
    }
  }
  return k;
}

/** A key against a pattern: the same segments, "*" on either side standing for any one segment. */
function keyFits(pattern: string, key: string): boolean {
  if (pattern === key) return true;
  if (!pattern.includes('*') && !key.includes('*')) return false;
  const p = pattern.split(':');
  const k = key.split(':');
  return p.length === k.length && p.every((s, i) => s === '*' || k[i] === '*' || s === k[i]);
}

/** How far a line may stand for a label: only as that very modifier (a query's stat), as a modifier
 *  that gives what the label asks (a build's fit), or so without an all-elemental line standing for a
 *  single element (a listing in the shop). */
export type MatchMode = 'same' | 'fit' | 'listing';

/** The label test on two readings. Texts of no known family are compared by their words: at least
 *  two of the label's words (or its only word) in the line's. */
export function kindsMatch(label: StatKind, line: StatKind, mode: MatchMode = 'fit'): boolean {
  if (label.keys.length === 0 || line.keys.length === 0) {
    if (label.keys.length !== 0 || line.keys.length !== 0 || label.words.length === 0) return false;
    const found = label.words.filter((w) => line.words.includes(w)).length;
    return found >= Math.min(2, label.words.length);
  }
  const offered = mode === 'same' ? line.keys : mode === 'fit' ? [...line.keys, ...line.provides, ...line.wide] : [...line.keys, ...line.provides];
  return label.keys.some((p) => offered.some((k) => keyFits(p, k)));
}

/** A build label (slot affix or trade stat) against one of an item's modifier lines, raw or clean. */
export function affixMatchesLine(label: string, line: string): boolean {
  return kindsMatch(statKind(label), statKind(line), 'fit');
}

/** Whether a trade stat's label names the very modifier of a line (not merely one that gives it). */
export function statNamesLine(label: string, line: string): boolean {
  return kindsMatch(statKind(label), statKind(line), 'same');
}

/** A Trade2 listing's modifier text against a build's slot-affix label. */
export function listingModMatchesAffix(listingMod: string, label: string): boolean {
  const a = statKind(label);
  const n = statKind(listingMod);
  if (a.keys.length === 0 && n.keys.length === 0) {
    // Texts of no known family: every word of 4 or more letters of the label, at least two, in the line.
    const words = label
      .toLowerCase()
      .replace(/[^a-z0-9\s]/g, ' ')
      .split(/\s+/)
      .filter((w) => w.length >= 4);
    const text = listingMod.toLowerCase();
    return words.length >= 2 && words.every((w) => text.includes(w));
  }
  return kindsMatch(a, n, 'listing');
}
