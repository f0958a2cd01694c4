import { describe, expect, it } from 'vitest';
import { buildClasses, buildRanks, pickerBuilds, scoreBadgeStyle, scoreBadgeText } from './picker';

const b = (key: string, class_name: string, title: string, top_ascendancy?: string) => {
  const [class_slug, slug] = key.split('/');
  return { key, slug, class_slug, class_name, title, top_ascendancy };
};
const builds = [
  b('witch/bone-army', 'Witch', 'Bone Army', 'Infernalist'),
  b('druid/frost-wolf', 'Druid', 'Frost Wolf', 'Shaman'),
  b('witch/ember-storm', 'Witch', 'Ember Storm'),
  b('amazon/spear-dance', 'Amazon', 'Spear Dance'),
];

describe('the build picker', () => {
  it('ranks by list place and groups the classes by name', () => {
    expect(buildRanks(builds).get('witch/ember-storm')).toBe(3);
    expect(buildClasses(builds)).toEqual([
      { slug: 'amazon', name: 'Amazon', count: 1 },
      { slug: 'druid', name: 'Druid', count: 1 },
      { slug: 'witch', name: 'Witch', count: 2 },
    ]);
  });

  it.each([
    ['all', '', ['witch/bone-army', 'druid/frost-wolf', 'witch/ember-storm', 'amazon/spear-dance']],
    ['witch', '', ['witch/bone-army', 'witch/ember-storm']],
    ['all', '  INFERNAL ', ['witch/bone-army']],
    ['all', 'storm witch', ['witch/ember-storm']],
    ['all', 'witch ember', []],
    ['all', 'spear-dance', ['amazon/spear-dance']],
    ['druid', 'storm', []],
  ])('class %s, search %j', (classFilter, search, keys) => {
    expect(pickerBuilds(builds, classFilter, search).map((x) => x.key)).toEqual(keys);
  });
});

describe('score badges', () => {
  it.each([
    [84, 'emerald', '84.0'],
    [83.96, 'gold', '84.0'],
    [78, 'gold', '78.0'],
    [77.95, 'neutral', '78.0'],
    [null, 'neutral', null],
    [undefined, 'neutral', null],
  ])('%s', (score, style, text) => {
    expect(scoreBadgeStyle(score)).toBe(style);
    expect(scoreBadgeText(score)).toBe(text);
  });
});
