// Item images: the ordered addresses the card tries for an item, and the single-address lookups of a
// unique's and a currency's image. Guessed addresses are slugs of names under the maker's image folder.
import { itemImageBase } from '../config';
import type { EconomyFeed } from '../documents';
import type { ParsedItem } from './types';

const BASE_PREFIX = /^(?:Superior|Exceptional|Advanced|Expert|Twinned|Mirrored)\s+/i;
const OF_SUFFIX = /\s+of\s+.+$/i;

const WEAPON_IMAGES: ReadonlyArray<[RegExp, string]> = [
  [/talisman/i, 'talisman'],
  [/crossbow/i, 'crossbow'],
  [/quarterstaff|quarterstaves/i, 'quarterstaff'],
  [/\bstaff\b|\bstaves\b/i, 'staff'],
  [/\bbow\b/i, 'bow'],
  [/sceptre/i, 'sceptre'],
  [/wand/i, 'wand'],
  [/spear/i, 'spear'],
  [/dagger/i, 'dagger'],
  [/claw/i, 'claw'],
  [/flail/i, 'flail'],
  [/trap/i, 'trap-tool'],
  [/two.?hand.*mace/i, 'two-hand-mace'],
  [/one.?hand.*mace|\bmace/i, 'one-hand-mace'],
  [/two.?hand.*sword/i, 'two-hand-sword'],
  [/one.?hand.*sword|\bsword/i, 'one-hand-sword'],
  [/two.?hand.*axe/i, 'two-hand-axe'],
  [/one.?hand.*axe|\baxe/i, 'one-hand-axe'],
];

/** A name's file-name slug: accents dropped, lower case, runs of other characters as one "-". */
export function imageSlug(text: string): string {
  return text
    .normalize('NFKD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '');
}

function itemsUrl(name: string, base: string): string | null {
  const slug = imageSlug(name);
  return slug ? `${base}/items/${slug}.webp` : null;
}

function feedIcon(table: Record<string, { icon?: unknown }> | null | undefined, key: string): string | null {
  const icon = table?.[key]?.icon;
  return typeof icon === 'string' && icon !== '' ? icon : null;
}

/** A unique's image: the feed's icon under its name, else the slug address; null for an empty name. */
export function uniqueIconUrl(name: string, economy: EconomyFeed | null | undefined, base = itemImageBase): string | null {
  const n = name.trim();
  if (!n) return null;
  return feedIcon(economy?.uniques_by_name, n.toLowerCase()) ?? itemsUrl(n, base);
}

/** A currency's image (an anoint's emotions): the same with the feed's currencies. */
export function currencyIconUrl(name: string, economy: EconomyFeed | null | undefined, base = itemImageBase): string | null {
  const n = name.trim();
  if (!n) return null;
  return feedIcon(economy?.currencies_by_name, n.toLowerCase()) ?? itemsUrl(n, base);
}

/** The image of an item kind (waystone, jewel, flask, ...): addresses, or names under "items/". */
function kindImage(c: string, f: string, b: string, economy: EconomyFeed | null | undefined): Array<{ url: string | null } | string> {
  const has = (word: string) => c.includes(word) || f.includes(word);
  if (has('waystone')) {
    const tier = /tier\s+(\d+)/i.exec(b);
    return [{ url: tier ? feedIcon(economy?.currencies_by_name, `waystone (tier ${tier[1]})`) : null }, 'waystone-tier-15'];
  }
  if (has('jewel')) {
    if (f.includes('time-lost')) {
      return [f.includes('emerald') ? 'time-lost-emerald' : f.includes('sapphire') ? 'time-lost-sapphire' : 'time-lost-ruby'];
    }
    return [['emerald', 'sapphire', 'diamond'].find((w) => f.includes(w)) ?? 'ruby'];
  }
  if (has('flask')) return [f.includes('mana') ? 'ultimate-mana-flask' : 'ultimate-life-flask'];
  if (has('charm')) return ['stone-charm'];
  if (has('quiver')) return ['broadhead-quiver'];
  if (c.includes('focus') || c.includes('foci') || f.includes('focus')) return ['crystal-focus'];
  if (has('shield') || has('buckler')) return ['blacksteel-tower-shield'];
  return [];
}

const SLOT_IMAGES: ReadonlyArray<[string, string, string]> = [
  ['helmet', 'helmet', 'cultist-crown'],
  ['body', 'body armour', 'altar-robe'],
  ['gloves', 'glove', 'jewelled-gloves'],
  ['boots', 'boot', 'lizardscale-boots'],
  ['ring', 'ring', 'amethyst-ring'],
  ['amulet', 'amulet', 'amber-amulet'],
  ['belt', 'belt', 'heavy-belt'],
];

/** The addresses the card tries for an item's image, in order, each once. */
export function itemIconCandidates(
  item: ParsedItem,
  economy: EconomyFeed | null | undefined,
  matchIcon: string | null | undefined,
  base = itemImageBase,
): string[] {
  const out: string[] = [];
  const add = (url: string | null | undefined) => {
    if (url && !out.includes(url)) out.push(url);
  };
  const named = (name: string) => `${base}/items/${name}.webp`;
  const b = item.baseName.trim();
  const p = b.replace(BASE_PREFIX, '').trim();
  const f = p.toLowerCase();
  const t = item.titleName.trim();
  const c = item.itemClass.toLowerCase();
  const currencies = economy?.currencies_by_name;

  add(matchIcon);
  if (item.rarity.toLowerCase() === 'unique' && t) {
    add(feedIcon(economy?.uniques_by_name, t.toLowerCase()));
    add(itemsUrl(t, base));
  }
  if (b) add(feedIcon(currencies, b.toLowerCase()));
  if (t && t !== b) add(feedIcon(currencies, t.toLowerCase()));
  if (p) {
    add(itemsUrl(p, base));
    const e = p.replace(OF_SUFFIX, '').trim();
    if (e && e !== p) {
      add(itemsUrl(e, base));
      const words = e.split(/\s+/);
      if (words.length >= 3) add(itemsUrl(words.slice(1).join(' '), base));
    }
  }
  if (b && b !== p) add(itemsUrl(b, base));
  for (const k of kindImage(c, f, b, economy)) add(typeof k === 'string' ? named(k) : k.url);

  const weaponText = `${item.itemClass} ${p}`;
  const weapon = WEAPON_IMAGES.find(([re]) => re.test(weaponText));
  if (weapon) add(`${base}/weapons/${weapon[1]}.webp`);

  const s = item.inferredSlot;
  const slot = SLOT_IMAGES.find(([slotName, classWord]) => s === slotName || c.includes(classWord));
  if (slot) add(named(slot[2]));
  else if (c.includes('rune') || c.includes('soul core') || f.includes('rune')) add(`${base}/slots/rune-socket.webp`);
  return out;
}
