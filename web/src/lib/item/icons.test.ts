import { describe, expect, it } from 'vitest';
import type { EconomyFeed } from '../documents';
import { itemText } from './__fixtures__';
import { currencyIconUrl, imageSlug, itemIconCandidates, uniqueIconUrl } from './icons';
import { parseItemText } from './parser';
import type { ParsedItem } from './types';

const B = 'https://img.test';
const items = (...names: string[]) => names.map((n) => `${B}/items/${n}.webp`);

function item(over: Partial<ParsedItem>): ParsedItem {
  const parsed = parseItemText('Item Class: Rings\nRarity: Rare\nX\nY')!;
  return { ...parsed, titleName: '', baseName: '', itemClass: '', rarity: 'Rare', inferredSlot: '', ...over };
}

const economy: EconomyFeed = {
  uniques_by_name: { headhunter: { name: 'Headhunter', base: 'Heavy Belt', icon: 'https://cdn.test/hh.webp', price_ex: 900 } },
  currencies_by_name: {
    'waystone (tier 15)': { name: 'Waystone (Tier 15)', cat: 'Waystones', icon: 'https://cdn.test/wt15.webp', price_ex: 1 },
    'distilled ire': { name: 'Distilled Ire', cat: 'Emotions', icon: '', price_ex: 3 },
  },
};

describe('imageSlug', () => {
  it.each([
    ['Sapphire Ring', 'sapphire-ring'],
    ["Ghazzy's Gaze", 'ghazzy-s-gaze'],
    ['Mjölner — the Hammer', 'mjolner-the-hammer'],
    ['  --Waystone (Tier 15)--  ', 'waystone-tier-15'],
    ['★ ✦ ★', ''],
  ])('%j → %j', (text, slug) => expect(imageSlug(text)).toBe(slug));
});

describe('itemIconCandidates', () => {
  it('a magic ring: the whole line, the line without its suffix, its last two words, then the ring slot', () => {
    const ring = parseItemText(itemText('magic-ring'))!;
    expect(itemIconCandidates(ring, null, null, B)).toEqual(items('stout-ruby-ring-of-the-penguin', 'stout-ruby-ring', 'ruby-ring', 'amethyst-ring'));
  });

  it('a unique belt in the economy: its icon once, the title slug, the base slug, no repeated belt image', () => {
    const belt = parseItemText(itemText('unique-belt-headhunter'))!;
    expect(itemIconCandidates(belt, economy, 'https://cdn.test/hh.webp', B)).toEqual(['https://cdn.test/hh.webp', ...items('headhunter', 'heavy-belt')]);
  });

  it('a quality word is looked up without it first, the whole base name later', () => {
    const helm = item({ baseName: 'Superior Cultist Crown', itemClass: 'Helmets', inferredSlot: 'helmet' });
    expect(itemIconCandidates(helm, null, null, B)).toEqual(items('cultist-crown', 'superior-cultist-crown'));
  });

  it("a waystone: the feed's icon of its tier, then the tier-15 image", () => {
    const w = item({ baseName: 'Waystone (Tier 15)', itemClass: 'Waystones' });
    expect(itemIconCandidates(w, economy, null, B)).toEqual(['https://cdn.test/wt15.webp', `${B}/items/waystone-tier-15.webp`]);
    const unnamed = item({ baseName: 'Dread Path', itemClass: 'Waystones' });
    expect(itemIconCandidates(unnamed, economy, null, B)).toEqual(items('dread-path', 'waystone-tier-15'));
  });

  it.each([
    ['Two Hand Maces', 'Oak Greathammer', 'two-hand-mace'],
    ['One Hand Swords', 'Shortsword', 'one-hand-sword'],
    ['Bows', 'Recurve Bow', 'bow'],
    ['Crossbows', 'Makeshift Crossbow', 'crossbow'],
    ['Quarterstaves', 'Wrapped Quarterstaff', 'quarterstaff'],
  ])('weapon class %s with base %s → weapons/%s', (itemClass, baseName, name) => {
    const list = itemIconCandidates(item({ itemClass, baseName, inferredSlot: 'weapon' }), null, null, B);
    expect(list.filter((u) => u.includes('/weapons/'))).toEqual([`${B}/weapons/${name}.webp`]);
  });

  it.each([
    ['Jewels', 'Time-Lost Emerald', 'time-lost-emerald'],
    ['Jewels', 'Sapphire', 'sapphire'],
    ['Jewels', 'Strange Jewel', 'ruby'],
    ['Life Flasks', 'Lesser Mana Flask', 'ultimate-mana-flask'],
    ['Charms', 'Stone Charm', 'stone-charm'],
    ['Foci', 'Voodoo Focus', 'crystal-focus'],
    ['Bucklers', 'Wooden Buckler', 'blacksteel-tower-shield'],
  ])('kind image of %s %s → items/%s', (itemClass, baseName, name) => {
    expect(itemIconCandidates(item({ itemClass, baseName }), null, null, B)).toContain(`${B}/items/${name}.webp`);
  });

  it('a rune gets the rune-socket slot image; an item without names or kind gets nothing', () => {
    expect(itemIconCandidates(item({ itemClass: 'Socketable', baseName: 'Greater Iron Rune' }), null, null, B).at(-1)).toBe(`${B}/slots/rune-socket.webp`);
    expect(itemIconCandidates(item({ baseName: '★' }), null, null, B)).toEqual([]);
  });
});

describe('single-address lookups', () => {
  it("take the feed's icon when it has one, else the slug address, else nothing", () => {
    expect(uniqueIconUrl(' Headhunter ', economy, B)).toBe('https://cdn.test/hh.webp');
    expect(uniqueIconUrl("Ghazzy's Gaze", economy, B)).toBe(`${B}/items/ghazzy-s-gaze.webp`);
    expect(currencyIconUrl('Distilled Ire', economy, B)).toBe(`${B}/items/distilled-ire.webp`);
    expect(currencyIconUrl('Waystone (Tier 15)', economy, B)).toBe('https://cdn.test/wt15.webp');
    expect(uniqueIconUrl('   ', economy, B)).toBeNull();
    expect(currencyIconUrl('!!', null, B)).toBeNull();
  });
});
