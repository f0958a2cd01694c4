import { describe, expect, it } from 'vitest';
import type { BuildSlot } from '../documents';
import { build, slot } from '../item/__fixtures__/builds';
import { readTradeListing, type TradeListing } from '../trade/result';
import { BUDGETS, shopBudgetLimit } from './budgets';
import { currentShopQuery, readMaxLevel } from './query';
import { bestBuys, listingDisplayName, listingPriceText, powerTone, rankShopListings } from './rank';
import { shopSlot, shopSlots } from './slots';

const listing = (over: Partial<TradeListing>): TradeListing => ({ ...readTradeListing({})!, amount: 1, price_ex: 1, ...over });

describe('slots', () => {
  const ring1 = slot('ring', [['+# to maximum Life', 10]]);
  const ring2 = slot('Ring', [['+# to Strength', 10]]);
  const bare = slot('helmet', []);
  const keyless = { ...slot('', [['+# to Spirit', 5]]), slot: 'Amulet' };

  it('offers each named slot once, the first with affixes, in build order', () => {
    const b = build('a/b', [bare, ring1, ring2, keyless, slot('helmet', [['+# to Armour', 3]])]);
    expect(shopSlots(b)).toEqual([ring1, keyless, b.slots![4]]);
    expect(shopSlots(build('a/b', [bare]))).toEqual([]);
    expect(shopSlots(null)).toEqual([]);
  });

  it('chooses the slot of the key, else the first, else none', () => {
    const slots = [ring1, keyless];
    expect(shopSlot(slots, 'AMULET')).toBe(keyless);
    expect(shopSlot(slots, 'weapon')).toBe(ring1);
    expect(shopSlot([], 'ring')).toBeNull();
  });
});

describe('budget and level cap', () => {
  it.each([
    ['10ex', 10, 'exalted'],
    ['40ex', 40, 'exalted'],
    ['1div', 1, 'divine'],
    ['5div', 5, 'divine'],
    ['any', null, 'exalted'],
    ['nonsense', null, 'exalted'],
  ])('%s sends %s %s', (id, amount, currency) => {
    expect(shopBudgetLimit(id)).toEqual({ maxPriceAmount: amount, maxPriceCurrency: currency });
  });

  it.each([
    ['', null],
    [null, null],
    ['0', null],
    ['-3', null],
    ['65.9', 65],
    [85.7, 85],
    ['abc', null],
    ['70', 70],
  ] as const)('the level field %j caps at %j', (value, cap) => {
    expect(readMaxLevel(value)).toBe(cap);
  });

  it('sends the limit in its own currency, the level cap, and never corrupted items', () => {
    const s: BuildSlot = { ...slot('ring', [['+# to maximum Life', 50]]), trade_stats: [{ id: 'explicit.life', label: '+# to maximum Life', weight: 50 }] };
    const q = currentShopQuery(s, '1div', '65.9');
    expect(q.query.filters).toEqual({
      type_filters: { filters: { rarity: { option: 'nonunique' }, category: { option: 'accessory.ring' } } },
      trade_filters: { filters: { price: { max: 1, option: 'divine' } } },
      req_filters: { filters: { lvl: { max: 65 } } },
      misc_filters: { filters: { corrupted: { option: 'false' } } },
    });
    expect(currentShopQuery(s, 'any', '').query.filters).not.toHaveProperty('trade_filters');
    expect(BUDGETS.map((b) => b.label)).toEqual(['≤ 10 Ex', '≤ 40 Ex', '≤ 1 Div', '≤ 5 Div', 'Any']);
  });
});

describe('ranking', () => {
  // Weights 40, 30, 20, 10, 5, 5: the target is 0.85 × 105 = 89.25.
  const ring = slot('ring', [
    ['+# to maximum Life', 40],
    ['+#% to Fire Resistance', 30],
    ['+#% to Cold Resistance', 20],
    ['+# to Strength', 10],
    ['+# to Dexterity', 5],
    ['+# to Intelligence', 5],
  ]);
  const power = (l: Partial<TradeListing>, s: BuildSlot = ring) => rankShopListings([listing(l)], s)[0].powerPct;

  it.each([
    ['the 40 and 30 affixes with 2 sockets: 88 of 89.25', { explicit_mods: ['+60 to maximum Life', '+35% to Fire Resistance'], sockets: 2 }, 99],
    ['nothing the build wants, no sockets, no DPS', { explicit_mods: ['+20 to Spirit'] }, 25],
    [
      'the five heaviest affixes: 1/0.85 of the target, capped',
      { explicit_mods: ['+60 to maximum Life', '+35% to Fire Resistance', '+30% to Cold Resistance', '+20 to Strength', '+20 to Dexterity'] },
      118,
    ],
    ['one socket adds 8', { explicit_mods: ['+60 to maximum Life'], sockets: 1 }, 54],
    ['DPS 1,200 adds the cap of 95', { dps: 1200 }, 106],
    ['DPS 450 adds 50', { dps: 450 }, 56],
    ['a fire line never counts for cold, all-elemental never for one element', { explicit_mods: ['+40% to all Elemental Resistances'] }, 25],
  ])('%s', (_, l, pct) => {
    expect(power(l)).toBe(pct);
  });

  it('counts a skill-level or resistance line only for the label of that very modifier', () => {
    const helmet = slot('helmet', [
      ['+# to Level of all Melee Skills', 40],
      ['#% increased Cold Damage', 30],
      ['+#% to Fire Resistance', 30],
    ]);
    const near = { explicit_mods: ['+3 to Level of all Projectile Skills', 'Adds 10 to 20 Cold Damage to Attacks', '+1% to Maximum Fire Resistance'] };
    const [r] = rankShopListings([listing(near)], helmet);
    expect([r.powerPct, r.matchedMods]).toEqual([25, []]);
    const [own] = rankShopListings([listing({ explicit_mods: ['+2 to Level of all Melee Skills', '+17% to Fire and Chaos Resistances'] })], helmet);
    expect(own.matchedMods.map((m) => m.affixLabel)).toEqual(['+# to Level of all Melee Skills', '+#% to Fire Resistance']);
  });

  it('uses the target 220 when every affix weighs 0', () => {
    const zero = slot('ring', [['+# to maximum Life', 0]]);
    expect(power({ sockets: 2, dps: 900 }, zero)).toBe(51); // (18 + 95) / 220
  });

  it('never counts runes and marks the listing normalised', () => {
    const [r] = rankShopListings([listing({ rune_mods: ['+30% to Fire Resistance'], explicit_mods: ['+5 to Spirit'] })], ring);
    expect(r.powerPct).toBe(25);
    expect(r.runesNormalized).toBe(true);
    expect(r.matchedMods).toEqual([]);
    expect(rankShopListings([listing({})], ring)[0].runesNormalized).toBe(false);
  });

  it('gives one line to the heaviest free affix, keeps extras in order, and lists three missing affixes', () => {
    const [r] = rankShopListings(
      [
        listing({
          implicit_mods: ['+10 to Strength'],
          explicit_mods: ['+12 to Strength', '+50 to maximum Life', '+1 to Level of all Spell Skills', 'a', 'b'],
        }),
      ],
      ring,
    );
    expect(r.matchedMods).toEqual([
      { mod: '+50 to maximum Life', weight: 40, affixLabel: '+# to maximum Life' },
      { mod: '+10 to Strength', weight: 10, affixLabel: '+# to Strength' },
    ]);
    expect(r.extraMods).toEqual(['+12 to Strength', '+1 to Level of all Spell Skills', 'a']);
    expect(r.missingMods.map((m) => [m.label, m.weight])).toEqual([
      ['+#% to Fire Resistance', 30],
      ['+#% to Cold Resistance', 20],
      ['+# to Dexterity', 5],
    ]);
  });

  it('marks the frontier and orders by power, equal power cheapest first', () => {
    // Weights 40, 30, 25, 20 (target 97.75): one line each gives powers 41, 31, 26 and 25.
    const s = slot('ring', [
      ['+# to maximum Life', 40],
      ['+#% to Fire Resistance', 30],
      ['+#% to Cold Resistance', 25],
      ['+# to Strength', 20],
    ]);
    const at = (price: number, line: string, tag: string) => listing({ price_ex: price, amount: price, currency: 'exalted', explicit_mods: [line], name: tag });
    const ranked = rankShopListings(
      [at(5, '+20 to Strength', 'a'), at(5, '+30% to Fire Resistance', 'b'), at(8, '+30% to Cold Resistance', 'c'), at(10, '+70 to maximum Life', 'd')],
      s,
    );
    expect(ranked.map((r) => [r.listing.name, r.powerPct, r.isBestBuy])).toEqual([
      ['d', 41, true],
      ['b', 31, true],
      ['c', 26, false],
      ['a', 25, false],
    ]);
    expect(bestBuys(ranked).map((r) => r.listing.price_ex)).toEqual([5, 10]);
    const tie = rankShopListings([at(9, '+20 to Strength', 'dear'), at(4, '+20 to Strength', 'cheap')], s);
    expect(tie.map((r) => r.listing.name)).toEqual(['cheap', 'dear']);
  });

  it('of two listings with the same price and power only the first is a best buy', () => {
    const ranked = rankShopListings([listing({ price_ex: 3, name: 'first' }), listing({ price_ex: 3, name: 'second' })], ring);
    expect(ranked.map((r) => [r.listing.name, r.isBestBuy])).toEqual([
      ['first', true],
      ['second', false],
    ]);
  });

  it('leaves out a listing without a usable price and ranks one without mods or name', () => {
    const ranked = rankShopListings([listing({ price_ex: null }), listing({ name: '', type_line: '' })], ring);
    expect(ranked).toHaveLength(1);
    expect(ranked[0]).toMatchObject({ displayName: 'Listed Rare', powerPct: 25, isBestBuy: true });
  });

  it('names, prices and tones a card', () => {
    expect(listingDisplayName({ name: 'Doom Loop', type_line: 'Gold Ring' })).toBe('Doom Loop · Gold Ring');
    expect(listingDisplayName({ name: '', type_line: 'Gold Ring' })).toBe('Gold Ring');
    expect(listingPriceText({ amount: 2.5, currency: 'divine' })).toBe('2.5 Div');
    expect(listingPriceText({ amount: 30, currency: 'exalted' })).toBe('30 Ex');
    expect(listingPriceText({ amount: 40, currency: 'chaos' })).toBe('40 chaos');
    expect([100, 99, 88, 87].map(powerTone)).toEqual(['strong', 'good', 'good', 'plain']);
  });
});
