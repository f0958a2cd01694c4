import { describe, expect, it } from 'vitest';
import { matchDetectedBuild, stageForAreaLevel } from './detection';

const builds = [
  { key: 'druid/frost-wolf', slug: 'frost-wolf', title: 'Frost Wolf', top_ascendancy: 'Shaman' },
  { key: 'witch/blood-mage', slug: 'blood-mage-v2', title: 'Blood Mage', top_ascendancy: 'Chronomancer' },
  { key: 'druid/frost-wolf-pack', slug: 'frost-wolf-pack', title: 'Frost Wolf Pack', top_ascendancy: 'Oracle' },
  { key: 'ranger/lightning-arrow', slug: 'lightning-arrow', title: 'Lightning Arrow Deadeye' },
];

describe('matchDetectedBuild', () => {
  it.each([
    ['nothing detected', null, null],
    ['a key in other letter case', { build_key: 'WITCH/Blood-Mage' }, 'witch/blood-mage'],
    ['a key that names no build falls through to the hints', { build_key: 'x/y', slug_hint: 'lightning-arrow' }, 'ranger/lightning-arrow'],
    ['the longer of two titles in the hint', { name_hint: 'My Frost Wolf Pack run' }, 'druid/frost-wolf-pack'],
    ['two long words of title and ascendancy', { name_hint: 'lightning deadeye league starter' }, 'ranger/lightning-arrow'],
    ['a single shared word is not enough', { name_hint: 'blood and sand' }, null],
    ['one shared word, then the slug hint decides', { name_hint: 'mage', slug_hint: 'blood-mage' }, 'witch/blood-mage'],
    ['the slug hint against the part after the slash', { slug_hint: 'Blood-Mage' }, 'witch/blood-mage'],
    ['the slug hint against the slug', { slug_hint: 'blood-mage-v2' }, 'witch/blood-mage'],
    ['no hints at all', { source: 'filter' }, null],
    ['equal word counts keep the earlier build', { name_hint: 'wolf frost shaman oracle' }, 'druid/frost-wolf'],
    ['a higher word count wins over an earlier build', { name_hint: 'wolf frost pack oracle' }, 'druid/frost-wolf-pack'],
  ])('%s', (_name, detected, key) => {
    expect(matchDetectedBuild(detected, builds)?.key ?? null).toBe(key);
  });

  it('matches nothing in an empty list', () => {
    expect(matchDetectedBuild({ build_key: 'druid/frost-wolf' }, [])).toBeNull();
  });
});

describe('stageForAreaLevel', () => {
  it.each([
    [null, null],
    [0, null],
    [1, 15],
    [19, 15],
    [20, 30],
    [34, 30],
    [40, 45],
    [49, 45],
    [66, 60],
    [67, 90],
  ])('area level %j gives %j', (level, stage) => {
    expect(stageForAreaLevel(level)).toBe(stage);
  });
});
