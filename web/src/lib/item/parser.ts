// One pass over the text the game copies for an item (plain or advanced form) into a ParsedItem.
import type { ItemMod, ModKind, ParsedItem, WeaponStats } from './types';
import { cleanModLine, extractRolls } from './rolls';
import { DECIMAL, WHOLE, finiteOrNull, round1, roundHalfUp } from './numbers';

const SEPARATOR = '--------';

/** Line prefixes the game uses for properties, requirements and notes; they are never modifier lines. */
// prettier-ignore
const PROPERTY_PREFIXES = [
  'Item Class:', 'Rarity:', 'Quality:', 'Armour:', 'Evasion', 'Energy Shield:', 'Requirements:', 'Requires:',
  'Level:', 'Str:', 'Dex:', 'Int:', 'Strength:', 'Dexterity:', 'Intelligence:', 'Sockets:', 'Item Level:',
  'Physical Damage:', 'Elemental Damage:', 'Cold Damage:', 'Fire Damage:', 'Lightning Damage:', 'Chaos Damage:',
  'Critical Hit Chance:', 'Attacks per Second:', 'Weapon Range:', 'Reload Time:', 'Block chance:', 'Spirit:',
  'Charm Slots:', 'Stack Size:', 'Area Level:', 'Monster Level:', 'Waystone Tier:', 'Note:', 'Corrupted',
  'Unidentified', 'Mirrored', 'Split', 'Sanctified', 'Desecrated', 'Place into an allocated', 'Right click to',
  'Can only be', 'Limited to:', 'Grants Skill:', 'Radius:', 'Number of Trials:',
];

/** Status lines that mark the item, as "Corrupted" does. */
const STATUS_LINES = new Set(['Fractured Item', 'Victorious']);

/** The charge lines of a flask's or charm's properties. */
const CHARGES_RE = /^(?:Consumes .+ of .+ Charges? on use|Currently has .+ Charges?)\b/;

/** Property lines the game writes in words: flask and charm figures, requirements without a colon. */
const PROPERTY_LINE_RES = [CHARGES_RE, /^Recovers .+ over .+ Seconds?\b/, /^Lasts .+ Seconds?\b/, /^Requires (?:Level \d|\d[\d,]* [A-Z])/];

/** A socketable's effect on one kind of item, as "Martial Weapon: 18% increased Physical Damage". */
const SOCKETABLE_EFFECT_RE = /^[A-Z][A-Za-z' ]*: \S/;

/** How to use the item, in any letter case (the game writes both "Right click" and "Right Click"). */
const USAGE_RE = /^(?:can be used in a map device|take this item to|place into|right click to|used automatically when)/i;

/** The warning over an item whose requirements the character does not meet. */
const UNUSABLE_WARNING = 'You cannot use this item.';
const isUnusableWarning = (line: string) => line.startsWith(UNUSABLE_WARNING);

/** A line that is never a modifier: a property, requirement, status mark, note, usage text or warning. */
function isPropertyLine(line: string): boolean {
  return (
    PROPERTY_PREFIXES.some((p) => line.startsWith(p)) ||
    STATUS_LINES.has(line) ||
    PROPERTY_LINE_RES.some((re) => re.test(line)) ||
    USAGE_RE.test(line) ||
    isUnusableWarning(line)
  );
}

const FLAVOUR_EXEMPT_RE = new RegExp(
  String.raw`(?:^|\s)(?:` +
    // prettier-ignore
    [
      'increased', 'reduced', 'more', 'less', 'gain', 'grants', 'cannot', 'immune', 'always', 'never', 'when',
      'while', 'skills', 'damage', 'resistance', 'life', 'mana', 'spirit', 'energy shield', 'armour', 'evasion',
      'critical', 'charge', 'flask', 'charm', 'curse', 'ignite', 'freeze', 'chill', 'shock', 'poison', 'bleed',
      'minion', 'totem', 'trigger', 'reflects', 'supported', 'corrupted',
    ].join('|') +
    String.raw`)\b`,
  'i',
);

const WEAPON_FAMILIES: [words: string[], family: string][] = [
  [['crossbow'], 'crossbow'],
  [['quarterstaff', 'quarterstaves'], 'quarterstaff'],
  [['staff', 'staves'], 'staff'],
  [['sceptre'], 'sceptre'],
  [['wand'], 'wand'],
  [['talisman'], 'talisman'],
  [['bow'], 'bow'],
  [['spear'], 'spear'],
  [['mace'], 'mace'],
  [['dagger'], 'dagger'],
  [['claw'], 'claw'],
  [['sword'], 'sword'],
  [['axe'], 'axe'],
  [['flail'], 'flail'],
  [['trap'], 'trap'],
];

const SLOT_WORDS: [words: string[], slot: string][] = [
  [['jewel'], 'jewel'],
  [['helmet'], 'helmet'],
  [['body'], 'body'],
  [['glove'], 'gloves'],
  [['boot'], 'boots'],
  [['amulet'], 'amulet'],
  [['ring'], 'ring'],
  [['belt'], 'belt'],
  [['shield', 'focus', 'foci', 'quiver', 'buckler'], 'offhand'],
];

/** The weapon family a text names ("crossbow" before "bow", "quarterstaff" before "staff"), or "". */
export function weaponFamilyOf(text: string): string {
  const lower = text.toLowerCase();
  return WEAPON_FAMILIES.find(([words]) => words.some((w) => lower.includes(w)))?.[1] ?? '';
}

/** The equipment slot a text (item class or base name) names, or "". */
export function inferSlot(text: string): string {
  const lower = text.toLowerCase();
  const slot = SLOT_WORDS.find(([words]) => words.some((w) => lower.includes(w)))?.[1];
  if (slot) return slot;
  return weaponFamilyOf(text) !== '' ? 'weapon' : '';
}

const RANGE_RE = new RegExp(String.raw`(?<!\d|\d,)(${WHOLE})\s*-\s*(${WHOLE})`, 'g');

/** The sums of the lower and the upper ends of every "a-b" range of whole numbers in a line ("414-1,043"
 *  is one range). */
export function sumDamageRanges(line: string): [number, number] {
  let lo = 0;
  let hi = 0;
  for (const m of line.matchAll(RANGE_RE)) {
    const a = finiteOrNull(m[1]);
    const b = finiteOrNull(m[2]);
    if (a === null || b === null) continue;
    lo += a;
    hi += b;
  }
  return [lo, hi];
}

const WHOLE_RE = new RegExp(WHOLE);
const DECIMAL_RE = new RegExp(DECIMAL);
const firstDigits = (text: string): number | null => finiteOrNull(WHOLE_RE.exec(text)?.[0]);
const firstNumber = (text: string): number | null => finiteOrNull(DECIMAL_RE.exec(text)?.[0]);

interface WeaponFigures {
  physMin: number;
  physMax: number;
  eleMin: number;
  eleMax: number;
  chaosMin: number;
  chaosMax: number;
  aps: number;
  quality: number;
}

const ELEMENTAL_PREFIXES = ['Elemental Damage:', 'Fire Damage:', 'Cold Damage:', 'Lightning Damage:'];

/** The property scan: single values overwritten by later lines, damage figures added up. */
function scanProperty(line: string, item: ParsedItem, w: WeaponFigures): void {
  const rest = (prefix: string) => line.slice(prefix.length);
  const set = (v: number | null, apply: (n: number) => void) => {
    if (v !== null) apply(v);
  };
  if (line.startsWith('Item Class:')) item.itemClass = rest('Item Class:').trim();
  else if (line.startsWith('Rarity:')) item.rarity = rest('Rarity:').trim();
  else if (line.startsWith('Item Level:')) set(firstDigits(line), (n) => (item.itemLevel = n));
  else if (line === 'Corrupted') item.corrupted = true;
  else if (line.startsWith('Sockets:')) {
    item.hasSockets = true;
    const letters = line.slice(line.indexOf(':') + 1).match(/[SRGBW]/g);
    item.socketCount = letters ? letters.length : 1;
  } else if (line.startsWith('Quality:')) {
    set(firstDigits(line), (n) => {
      item.quality = n;
      w.quality = n;
    });
  } else if (line.startsWith('Armour:')) set(firstDigits(line), (n) => (item.defenses.armour = n));
  else if (line.startsWith('Evasion')) set(firstDigits(line), (n) => (item.defenses.evasion = n));
  else if (line.startsWith('Energy Shield:')) set(firstDigits(line), (n) => (item.defenses.es = n));
  else if (line.startsWith('Physical Damage:')) {
    const [a, b] = sumDamageRanges(line);
    w.physMin += a;
    w.physMax += b;
  } else if (ELEMENTAL_PREFIXES.some((p) => line.startsWith(p))) {
    const [a, b] = sumDamageRanges(line);
    w.eleMin += a;
    w.eleMax += b;
  } else if (line.startsWith('Chaos Damage:')) {
    const [a, b] = sumDamageRanges(line);
    w.chaosMin += a;
    w.chaosMax += b;
  } else if (line.startsWith('Attacks per Second:')) set(firstNumber(line), (n) => (w.aps = n));
}

function weaponStatsOf(w: WeaponFigures): WeaponStats | null {
  if (!(w.aps > 0) || !(w.physMax > 0 || w.eleMax > 0 || w.chaosMax > 0)) return null;
  const pdps = ((w.physMin + w.physMax) / 2) * w.aps;
  const edps = ((w.eleMin + w.eleMax) / 2) * w.aps;
  const cdps = ((w.chaosMin + w.chaosMax) / 2) * w.aps;
  const q20Phys = w.quality > 0 ? (pdps / (1 + w.quality / 100)) * 1.2 : pdps * 1.2;
  return {
    pdps: round1(pdps),
    edps: round1(edps),
    totalDps: round1(pdps + edps + cdps),
    q20TotalDps: round1(Math.max(pdps, q20Phys) + edps + cdps),
  };
}

interface Annotation {
  kind: ModKind;
  affixType: 'P' | 'S' | null;
  tier: number | null;
}

const ANNOTATION_KINDS: [text: string, affixType: 'P' | 'S' | null, kind: ModKind][] = [
  ['prefix modifier', 'P', 'explicit'],
  ['suffix modifier', 'S', 'explicit'],
  ['implicit modifier', null, 'implicit'],
  ['rune modifier', null, 'rune'],
  ['enchant modifier', null, 'enchant'],
  ['enhancement', null, 'enchant'],
];

function readAnnotation(line: string): Annotation {
  const lower = line.toLowerCase();
  const tier = finiteOrNull(/tier\s*:\s*(\d+)/.exec(lower)?.[1]);
  const found = ANNOTATION_KINDS.find(([text]) => lower.includes(text));
  return { kind: found?.[2] ?? 'explicit', affixType: found?.[1] ?? null, tier };
}

function markerKind(line: string): ModKind {
  if (line.includes('(implicit)')) return 'implicit';
  if (line.includes('(rune)')) return 'rune';
  if (line.includes('(enchant)')) return 'enchant';
  return 'explicit';
}

const MARKERS = ['(implicit)', '(enchant)', '(rune)', '(augmented)'];

/** No digit, no marker and none of the words that modifiers use. */
function isFlavourLike(line: string): boolean {
  return !/\d/.test(line) && !FLAVOUR_EXEMPT_RE.test(line) && !MARKERS.some((m) => line.includes(m));
}

/** "-1 Prefix Modifier allowed", "-1 Suffix Modifier allowed": the sign and number, then the side. */
const AFFIX_LIMIT_RE = /^([+-]?\d+) (Prefix|Suffix) Modifiers? allowed\b/i;

/** How many prefixes and suffixes the item takes: three each (two for a jewel), changed by its
 *  "-1 Prefix Modifier allowed" lines. */
export function affixSlotsOf(item: Pick<ParsedItem, 'inferredSlot' | 'parsedMods'>): { prefixes: number; suffixes: number } {
  const perSide = item.inferredSlot === 'jewel' ? 2 : 3;
  let prefixes = perSide;
  let suffixes = perSide;
  for (const mod of item.parsedMods) {
    const allowed = AFFIX_LIMIT_RE.exec(mod.cleanLine);
    if (!allowed) continue;
    const change = finiteOrNull(allowed[1]) ?? 0;
    if (allowed[2].toLowerCase() === 'prefix') prefixes += change;
    else suffixes += change;
  }
  return { prefixes: Math.max(0, prefixes), suffixes: Math.max(0, suffixes) };
}

function meanRounded(values: number[]): number | null {
  if (values.length === 0) return null;
  return roundHalfUp(values.reduce((s, v) => s + v, 0) / values.length);
}

function makeMod(rawLine: string, a: Annotation | null): ItemMod {
  const rolls = extractRolls(rawLine);
  return {
    rawLine,
    cleanLine: cleanModLine(rawLine),
    kind: a ? a.kind : markerKind(rawLine),
    affixType: a ? a.affixType : null,
    tier: a ? a.tier : null,
    rolls,
    rollPct: meanRounded(rolls.map((r) => r.pct)),
    isVariable: rolls.length > 0,
  };
}

function splitSections(text: string): string[][] {
  const sections: string[][] = [[]];
  for (const rawLine of text.split('\n')) {
    const line = rawLine.trim();
    if (line === '') continue;
    if (line.startsWith(SEPARATOR)) sections.push([]);
    else sections[sections.length - 1].push(line);
  }
  return sections;
}

/** The item a copied text describes, or null when the text is no item text. */
export function parseItemText(text: string): ParsedItem | null {
  if (typeof text !== 'string') return null;
  const raw = text.trim();
  if (raw === '' || (!raw.includes('Rarity:') && !raw.includes('Item Class:'))) return null;

  const sections = splitSections(raw);
  const item: ParsedItem = {
    raw,
    itemClass: '',
    rarity: 'Rare',
    titleName: '',
    baseName: '',
    displayName: 'Pasted PoE2 Item',
    itemLevel: null,
    corrupted: false,
    hasSockets: false,
    socketCount: 0,
    quality: 0,
    inferredSlot: '',
    weaponFamily: '',
    modLines: [],
    parsedMods: [],
    openAffixes: 0,
    openPrefixes: null,
    openSuffixes: null,
    rollQualityPct: null,
    weaponStats: null,
    defenses: { armour: 0, evasion: 0, es: 0 },
  };
  const figures: WeaponFigures = { physMin: 0, physMax: 0, eleMin: 0, eleMax: 0, chaosMin: 0, chaosMax: 0, aps: 0, quality: 0 };
  for (const section of sections) for (const line of section) scanProperty(line, item, figures);

  const isNameLine = (l: string) => !l.startsWith('Item Class:') && !l.startsWith('Rarity:') && !isUnusableWarning(l);
  let nameSection = 0;
  let names = sections[0].filter(isNameLine);
  if (names.length === 0) {
    // An unusable item: the warning stands where the names would, and the names follow it.
    const w = sections.findIndex((sec) => sec.some(isUnusableWarning));
    if (w === 0 || w === 1) {
      nameSection = sections[w].some(isNameLine) ? w : w + 1;
      names = (sections[nameSection] ?? []).filter(isNameLine);
      if (names.length === 0) nameSection = 0;
    }
  }
  if (names.length > 0) {
    item.titleName = names[0];
    item.baseName = names[names.length - 1];
    item.displayName = names.join(' · ');
  }

  item.inferredSlot = inferSlot(item.itemClass !== '' ? item.itemClass : item.baseName);
  if (item.inferredSlot === 'weapon') item.weaponFamily = weaponFamilyOf(`${item.itemClass} ${item.baseName}`);

  // Modifier lines. The name lines and a flask's or charm's property section (its charges, duration
  // and use) hold none.
  const readable = sections.map((sec, i) => i > 0 && i !== nameSection && !sec.some((l) => CHARGES_RE.test(l)));
  const property = sections.map((sec, i) => (readable[i] ? sec.map(isPropertyLine) : []));
  const isCandidate = (s: number, k: number) => {
    const l = sections[s][k];
    return !l.startsWith('{') && !property[s][k] && l.length >= 4;
  };
  // Flavour text stands in the last section that holds candidate lines: sections of status marks, notes
  // and usage text after it do not count.
  let lastCandidate = sections.length - 1;
  while (lastCandidate > 0 && !(readable[lastCandidate] && sections[lastCandidate].some((_, k) => isCandidate(lastCandidate, k)))) {
    lastCandidate--;
  }
  // In the advanced form an annotation names every modifier; a line under none is not one, unless a
  // marker says what it is. The form is known by annotations of the item's own modifiers (prefix,
  // suffix, unique): a text that annotates only its implicit, enchant or rune writes the rest plainly.
  const advanced = sections.some((sec, i) => i > 0 && sec.some((l) => l.startsWith('{') && readAnnotation(l).kind === 'explicit'));
  const rarity = item.rarity.toLowerCase();
  const isUnique = rarity === 'unique';
  // A non-unique's flavour: the whole last section reads as flavour and follows the item's own
  // modifiers (a normal item has none). Waystone modifiers are left alone.
  const nonUniqueFlavour =
    (rarity === 'normal' || rarity === 'magic' || rarity === 'rare') && !`${item.itemClass} ${item.baseName}`.toLowerCase().includes('waystone');
  // A currency-like item (runes, orbs, emotions, the Genesis Tree's wombgifts) describes what it does
  // and how to use it; only a socketable's effects ("Martial Weapon: …") read as modifiers.
  const currencyLike = rarity === 'currency';
  let prefixes = 0;
  let suffixes = 0;
  let explicits = 0;
  let annotated = false;
  for (let s = 1; s < sections.length; s++) {
    if (!readable[s]) continue;
    if (
      s === lastCandidate &&
      nonUniqueFlavour &&
      (rarity === 'normal' || explicits > 0) &&
      sections[s].every((l, k) => !isCandidate(s, k) || isFlavourLike(l))
    ) {
      continue;
    }
    // A unique's flavour: after its modifiers, a last section without a figure, whatever words it uses.
    if (s === lastCandidate && isUnique && explicits > 0 && sections[s].every((l, k) => !isCandidate(s, k) || !/\d/.test(l))) {
      continue;
    }
    let current: Annotation | null = null;
    for (let k = 0; k < sections[s].length; k++) {
      const line = sections[s][k];
      if (line.startsWith('{')) {
        current = readAnnotation(line);
        if (current.affixType === 'P') prefixes++;
        if (current.affixType === 'S') suffixes++;
        if (current.affixType !== null) annotated = true;
        continue;
      }
      // An unrevealed desecrated modifier reads "Desecrated …" under its prefix or suffix annotation.
      const desecrated = current !== null && current.affixType !== null && line.startsWith('Desecrated');
      if (!desecrated && property[s][k]) {
        current = null;
        continue;
      }
      if (line.length < 4) continue;
      if (advanced && current === null && markerKind(line) === 'explicit') continue;
      if (isUnique && s === lastCandidate && isFlavourLike(line)) continue;
      if (currencyLike && !SOCKETABLE_EFFECT_RE.test(line)) continue;
      const mod = makeMod(line, current);
      item.modLines.push(line);
      item.parsedMods.push(mod);
      // "-1 Prefix Modifier allowed" changes how many affixes the item takes and fills no slot itself.
      if (!AFFIX_LIMIT_RE.test(mod.cleanLine) && mod.kind === 'explicit' && !MARKERS.some((m) => line.includes(m))) explicits++;
    }
  }

  const rareOpen = item.rarity.toLowerCase() === 'rare' && !item.corrupted;
  const { prefixes: maxPrefixes, suffixes: maxSuffixes } = affixSlotsOf(item);
  if (rareOpen && annotated) {
    item.openPrefixes = Math.max(0, maxPrefixes - prefixes);
    item.openSuffixes = Math.max(0, maxSuffixes - suffixes);
    item.openAffixes = item.openPrefixes + item.openSuffixes;
  } else {
    item.openAffixes = rareOpen && explicits >= 1 ? Math.max(0, maxPrefixes + maxSuffixes - explicits) : 0;
  }

  item.rollQualityPct = meanRounded(
    item.parsedMods.filter((m) => (m.kind === 'explicit' || m.kind === 'implicit') && m.rollPct !== null).map((m) => m.rollPct as number),
  );
  if (item.inferredSlot === 'weapon') item.weaponStats = weaponStatsOf(figures);
  return item;
}
