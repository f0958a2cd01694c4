import { describe, expect, it } from 'vitest';
import {
  appraisalDivineEx,
  appraisalQueryChaosEx,
  appraisalQueryDivineEx,
  buildListOf,
  chaosEx,
  economyLeague,
  footerDivineEx,
  guideUrl,
  portraitUrl,
  queryLeague,
  shopDivineEx,
  sortByTopScore,
  takeFeeds,
} from './feeds';
import type { EconomyFeed } from './documents';

const b = (key: string, top_score?: number | null) => ({ key, ...(top_score === undefined ? {} : { top_score }) });

describe('taking the documents from a feed reply', () => {
  const list = [b('a/one', 70), b('a/two', 90)];

  it.each([
    ['a bare array', list, ['a/two', 'a/one']],
    ['an object with builds', { version: 3, builds: list }, ['a/two', 'a/one']],
    ['an object without builds', { version: 3 }, []],
    ['builds that is not an array', { builds: { x: 1 } }, []],
    ['a number', 42, []],
    ['null', null, []],
  ])('build_weights as %s', (_name, buildWeights, keys) => {
    expect(takeFeeds({ build_weights: buildWeights }).builds.map((x) => x.key)).toEqual(keys);
  });

  it('sorts by top_score, highest first, missing as 0, ties in document order', () => {
    const sorted = sortByTopScore([b('n1'), b('p1', 50), b('neg', -3), b('z1', 0), b('n2', null), b('p2', 80), b('p3', 50)]);
    expect(sorted.map((x) => x.key)).toEqual(['p2', 'p1', 'p3', 'n1', 'z1', 'n2', 'neg']);
  });

  it('leaves out list elements that are not records or carry no text key', () => {
    expect(buildListOf([null, 3, 'x', { title: 'no key' }, { key: '' }, { key: 7 }, b('ok', 1)])).toEqual([b('ok', 1)]);
  });

  it('keeps the first of equal keys in every keyed list of the documents', () => {
    const slot = (key: string | undefined, slot: string) => ({ ...(key === undefined ? {} : { key }), slot });
    const taken = takeFeeds({
      build_weights: {
        builds: [
          {
            key: 'witch/blood-mage',
            title: 'first',
            top_score: 70,
            slots: [slot('helmet', 'Helmet'), slot('helmet', 'Second Helmet'), slot(undefined, 'A'), slot(undefined, 'B'), slot('body', 'Body')],
          },
          { key: 'ranger/deadeye', title: 'other', top_score: 80 },
          // A later copy with a higher score does not displace the first one.
          { key: 'witch/blood-mage', title: 'second', top_score: 99 },
        ],
      },
      anoints: {
        anoints: [
          { name: 'Heart of Flame', stats: ['first'] },
          { name: 'heart of flame', stats: ['second'] },
          { name: 'Coated Arms', stats: [] },
        ],
        emotions: [{ slug: 'liquid_rage', name: 'first' }, { slug: 'liquid_rage', name: 'second' }, { slug: 'liquid_calm' }],
      },
    });
    expect(taken.builds.map((x) => [x.key, x.title])).toEqual([
      ['ranger/deadeye', 'other'],
      ['witch/blood-mage', 'first'],
    ]);
    expect(taken.builds[1].slots?.map((s) => s.slot)).toEqual(['Helmet', 'A', 'B', 'Body']);
    expect(taken.anoints?.anoints.map((a) => a.stats)).toEqual([['first'], []]);
    expect(taken.anoints?.emotions.map((e) => e.name ?? e.slug)).toEqual(['first', 'second', 'liquid_calm']);
  });

  it('takes the other members unchanged and gives empty values for missing ones', () => {
    const economy = { meta: { divine_ex: 200 } };
    const anoints = { anoints: [], emotions: [] };
    const detected = { build_key: 'a/one', source: 'filter' };
    expect(
      takeFeeds({
        build_weights: [],
        economy,
        anoints,
        from_cache: true,
        poe2_dir: '/home/p/Documents/My Games/Path of Exile 2',
        client_log_path: '/games/Client.txt',
        detected_build: detected,
      }),
    ).toEqual({
      builds: [],
      economy,
      anoints,
      poe2Dir: '/home/p/Documents/My Games/Path of Exile 2',
      clientLogPath: '/games/Client.txt',
      detectedBuild: detected,
    });
    expect(takeFeeds({})).toEqual({
      builds: [],
      economy: null,
      anoints: null,
      poe2Dir: '',
      clientLogPath: '',
      detectedBuild: null,
    });
    expect(takeFeeds('not an object').builds).toEqual([]);
  });
});

describe('economy readers', () => {
  const readers = [appraisalDivineEx, appraisalQueryDivineEx, shopDivineEx, chaosEx, appraisalQueryChaosEx] as const;
  it.each([
    ['no document', null, [214, 214, 240, 8, 8]],
    ['no meta', {}, [214, 214, 240, 8, 8]],
    ['null values', { meta: { divine_ex: null, chaos_ex: null } }, [214, 214, 240, 8, 8]],
    ['zero values', { meta: { divine_ex: 0, chaos_ex: 0 } }, [0, 214, 0, 0, 8]],
    ['real values', { meta: { divine_ex: 187.5, chaos_ex: 6 } }, [187.5, 187.5, 187.5, 6, 6]],
    // A document from outside may hold anything.
    ['values that are not numbers', { meta: { divine_ex: '190', chaos_ex: true } } as unknown as EconomyFeed, [214, 214, 240, 8, 8]],
  ])('%s', (_name, economy, expected) => {
    expect(readers.map((r) => r(economy))).toEqual(expected);
  });

  it.each([
    ['absent', {}, 'Conquerors of Wraeclast', 'Conquerors of Wraeclast'],
    ['null', { meta: { league: null } }, 'Conquerors of Wraeclast', 'Conquerors of Wraeclast'],
    ['empty', { meta: { league: '' } }, '', 'Conquerors of Wraeclast'],
    ['set', { meta: { league: 'Standard' } }, 'Standard', 'Standard'],
  ])('league %s', (_name, economy, match, query) => {
    expect(economyLeague(economy)).toBe(match);
    expect(queryLeague(economy)).toBe(query);
  });

  it.each([
    [{ meta: { divine_ex: 213.5 } }, 214],
    [{ meta: { divine_ex: 213.49 } }, 213],
    [{ meta: {} }, null],
    [null, null],
  ])('footer price of %j', (economy, expected) => {
    expect(footerDivineEx(economy)).toBe(expected);
  });
});

describe('build addresses', () => {
  const site = 'https://tarvik.example';
  it.each([
    ['img/x.webp', `${site}/poe2/img/x.webp`],
    ['/img/x.webp', `${site}/poe2/img/x.webp`],
    ['https://cdn.example/p.webp', 'https://cdn.example/p.webp'],
    ['', null],
    [undefined, null],
  ])('portrait %j', (portrait, expected) => {
    expect(portraitUrl({ portrait }, site)).toBe(expected);
  });

  it('guide link', () => {
    expect(guideUrl({ href: '/builds/druid/frost-wolf' }, site)).toBe(`${site}/poe2/builds/druid/frost-wolf?utm_source=companion`);
  });
});
