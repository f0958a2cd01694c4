import { describe, expect, it } from 'vitest';
import { anointCostText, anointTotalText, emotionPriceEx, emotionPriceText, hasInspectorContent, inspectAnoints, recipeText } from './anoints';
import { parseItemText } from './parser';
import { anointsOf } from '../feeds';
import { itemText } from './__fixtures__';
import type { AnointsFeed, EconomyFeed } from '../documents';
import type { ParsedItem } from './types';

const parse = (text: string) => parseItemText(text) as ParsedItem;
const amulet = parse(itemText('rare-amulet-anointed'));
const plainAmulet = parse(itemText('rare-amulet-plain'));

const feed: AnointsFeed = {
  emotions: [
    { slug: 'ire', name: 'Distilled Ire', short: 'Ire' },
    { slug: 'envy', name: 'Distilled Envy', short: 'Envy' },
    { slug: 'fear', name: 'Liquid Fear' },
    { slug: 'dread_fury' },
  ],
  anoints: [
    { name: 'Heavy Frost', stats: ['30% increased Freeze Buildup', '20% increased Cold Damage'], emotions: ['ire', 'envy', 'fear'], recommended_by: ['a'] },
    { name: 'Cooked', stats: ['25% increased Ignite Magnitude'], emotions: ['ire', 'ire', 'dread_fury'], recommended_by: ['a', 'b', 'c'] },
    { name: 'Tempered Mind', stats: [], emotions: ['ire', 'envy', 'envy'] },
    { name: 'Quick Recovery', stats: [], emotions: ['ire', 'fear', 'fear'], recommended_by: ['a', 'b'] },
    { name: 'Careful Aim', stats: [], emotions: ['ire', 'envy', 'fear'], recommended_by: ['a', 'b'] },
    { name: 'Wind Ward', stats: [], emotions: ['envy', 'envy', 'envy'], recommended_by: ['a', 'b', 'c', 'd'] },
  ],
};
const economy: EconomyFeed = {
  meta: { divine_ex: 200 },
  currencies_by_name: { 'distilled ire': { name: 'Distilled Ire', cat: 'Distilled Emotions', icon: '', price_ex: 5 } },
  emotions_by_name: { 'distilled envy': 7.5 },
};

describe('amulets', () => {
  it('describes the allocated notable with its recipe, prices and cost', () => {
    const got = inspectAnoints(amulet, feed, economy, null);
    expect(got).toEqual({
      kind: 'amulet',
      allocated: {
        name: 'Heavy Frost',
        stats: ['30% increased Freeze Buildup', '20% increased Cold Damage'],
        emotions: [
          { slug: 'ire', name: 'Distilled Ire', short: 'Ire', priceEx: 5 },
          { slug: 'envy', name: 'Distilled Envy', short: 'Envy', priceEx: 7.5 },
          { slug: 'fear', name: 'Liquid Fear', short: 'Fear', priceEx: 0 },
        ],
        totalEx: 12.5,
      },
      buildBis: null,
      matchesBuildBis: false,
    });
    const view = got!.kind === 'amulet' ? got!.allocated! : null;
    expect(anointCostText(view!, economy)).toBe('~13 Ex');
    expect(view!.emotions.map(emotionPriceText)).toEqual(['(5 Ex)', '(8 Ex)', null]);
  });

  it.each<[string, ParsedItem, string | undefined, string | null, string | null, boolean]>([
    ['the build wants it, in other letter case', amulet, 'heavy FROST', 'Heavy Frost', 'Heavy Frost', true],
    ['the build wants another one', amulet, 'Cooked', 'Heavy Frost', 'Cooked', false],
    ['no anoint, the build notable known', plainAmulet, 'Cooked', null, 'Cooked', false],
    // the advanced copy writes a value note after the notable
    ['the advanced copy, the build wants it', parse(itemText('rare-amulet-anointed-advanced')), 'Heavy Frost', 'Heavy Frost', 'Heavy Frost', true],
  ])('%s', (_name, item, notable, allocated, bis, matches) => {
    const got = inspectAnoints(item, feed, economy, { anoint_notable: notable });
    expect(got).toMatchObject({ kind: 'amulet', matchesBuildBis: matches });
    if (got?.kind !== 'amulet') throw new Error('not an amulet inspection');
    expect([got.allocated?.name ?? null, got.buildBis?.name ?? null]).toEqual([allocated, bis]);
  });

  it('an unknown allocated notable gives the heading alone, with the badge when the build names it', () => {
    const odd = parse(itemText('rare-amulet-anointed').replace('Heavy Frost', 'Mystery Node'));
    expect(inspectAnoints(odd, feed, economy, null)).toEqual({ kind: 'amulet', allocated: null, buildBis: null, matchesBuildBis: false });
    expect(inspectAnoints(odd, feed, economy, { anoint_notable: 'mystery node' })).toMatchObject({ matchesBuildBis: true, buildBis: null });
  });

  it.each<[string, ParsedItem, string | undefined]>([
    ['no anoint and an unknown build notable', plainAmulet, 'Mystery Node'],
    ['no anoint and no active build', plainAmulet, undefined],
    ['a ring with an Allocates line', parse(itemText('rare-amulet-anointed').replace('Amulets', 'Rings').replace('Lapis Amulet', 'Ruby Ring')), 'Heavy Frost'],
  ])('no section: %s', (_name, item, notable) => {
    expect(inspectAnoints(item, feed, economy, notable === undefined ? null : { anoint_notable: notable })).toBeNull();
  });

  it('without prices the recipe still shows, with no cost texts', () => {
    const got = inspectAnoints(amulet, feed, null, null);
    const view = got?.kind === 'amulet' ? got.allocated! : null;
    expect(view!.totalEx).toBe(0);
    expect([anointCostText(view!, null), recipeText(view!)]).toEqual([null, 'Ire + Envy + Fear']);
  });
});

describe('emotions', () => {
  const emotion = (title: string) => parse(`Item Class: Stackable Currency\nRarity: Currency\n${title}\n--------\nStack Size: 1/10`);

  it('lists up to four anoints using it, most recommended first, equal counts in feed order', () => {
    const got = inspectAnoints(emotion('Distilled Ire'), feed, economy, null);
    expect(got).toMatchObject({ kind: 'emotion', emotionName: 'Distilled Ire' });
    if (got?.kind !== 'emotion') throw new Error('not an emotion inspection');
    expect(got.topAnointsUsingEmotion.map((a) => a.name)).toEqual(['Cooked', 'Quick Recovery', 'Careful Aim', 'Heavy Frost']);
    expect(got.topAnointsUsingEmotion.map(anointTotalText)).toEqual(['~10 Ex', '~5 Ex', '~13 Ex', '~13 Ex']);
  });

  it('matches the Distilled form of a Liquid name', () => {
    expect(inspectAnoints(emotion('Distilled Fear'), feed, economy, null)).toMatchObject({ kind: 'emotion', emotionName: 'Liquid Fear' });
  });

  it('an emotion no anoint uses has no content', () => {
    const lonely = { ...feed, emotions: [...feed.emotions, { slug: 'calm', name: 'Distilled Calm', short: 'Calm' }] };
    const got = inspectAnoints(emotion('Distilled Calm'), lonely, economy, null);
    expect(got).toEqual({ kind: 'emotion', emotionName: 'Distilled Calm', topAnointsUsingEmotion: [] });
    expect(hasInspectorContent(got)).toBe(false);
  });

  it('the fixture emotion against the sample tables', () => {
    expect(inspectAnoints(parse(itemText('emotion-distilled-ire')), feed, economy, null)?.kind).toBe('emotion');
  });
});

describe('prices and names', () => {
  it.each<[string, string, string, EconomyFeed | null, number]>([
    ['by name in the currencies', 'ire', 'Distilled Ire', economy, 5],
    ['by name in the emotion prices', 'envy', 'Distilled Envy', economy, 7.5],
    ['by slug in words', 'distilled_envy', 'Something Else', economy, 7.5],
    ['Liquid turned Distilled', 'x', 'Liquid Ire', economy, 5],
    [
      'a currency priced 0 falls to the emotion price',
      'ire',
      'Distilled Ire',
      { currencies_by_name: { 'distilled ire': { name: '', cat: '', icon: '', price_ex: 0 } }, emotions_by_name: { 'distilled ire': 3 } },
      3,
    ],
    [
      'wrong types are no price',
      'ire',
      'Distilled Ire',
      { currencies_by_name: { 'distilled ire': 'x' }, emotions_by_name: { 'distilled ire': '3' } } as never,
      0,
    ],
    ['no economy', 'ire', 'Distilled Ire', null, 0],
  ])('%s', (_name, slug, name, eco, price) => {
    expect(emotionPriceEx(slug, name, eco)).toBe(price);
  });

  it('names an emotion missing from the feed by its slug in words', () => {
    const odd = parse(itemText('rare-amulet-anointed').replace('Allocates Heavy Frost', 'Allocates Odd'));
    const oddFeed = { ...feed, anoints: [{ name: 'Odd', stats: ['a', 3 as never], emotions: ['dread_fury', 'gone_missing'] }] };
    const got = inspectAnoints(odd, oddFeed, null, null);
    const view = got?.kind === 'amulet' ? got.allocated! : null!;
    expect(view.emotions.map((e) => [e.name, e.short])).toEqual([
      ['dread fury', 'fury'],
      ['gone missing', 'missing'],
    ]);
    expect(view.stats).toEqual(['a']);
  });

  it('a repeated emotion slug in the loaded document describes recipes by its last entry', () => {
    const repeated = anointsOf({ ...feed, emotions: [...feed.emotions, { slug: 'ire', name: 'Distilled Ire', short: 'Wrath' }] })!;
    const got = inspectAnoints(amulet, repeated, null, null);
    expect(got?.kind === 'amulet' ? got.allocated?.emotions.map((e) => e.short) : null).toEqual(['Wrath', 'Envy', 'Fear']);
  });

  it('skips anoints and emotions that are not usable records', () => {
    const bad = { anoints: [null, { stats: [] }, { name: 'Heavy Frost', emotions: 'ire' }], emotions: [7, { name: 'no slug' }] } as unknown as AnointsFeed;
    const got = inspectAnoints(amulet, bad, economy, null);
    expect(got).toEqual({ kind: 'amulet', allocated: { name: 'Heavy Frost', stats: [], emotions: [], totalEx: 0 }, buildBis: null, matchesBuildBis: false });
    expect(inspectAnoints(amulet, { anoints: [], emotions: [] }, economy, null)).toBeNull();
    expect(inspectAnoints(amulet, null, economy, null)).toBeNull();
    expect(inspectAnoints(amulet, 'x' as never, economy, null)).toBeNull();
  });
});

it('an emotion under 1 ex keeps its decimal in the chip and the row total', () => {
  const emotion = { slug: 'ire', name: 'Distilled Ire', short: 'Ire', priceEx: 0.3 };
  expect(emotionPriceText(emotion)).toBe('(0.3 Ex)');
  expect(anointTotalText({ name: 'x', stats: [], emotions: [emotion], totalEx: 0.9 })).toBe('~0.9 Ex');
});
