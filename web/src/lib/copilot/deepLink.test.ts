import { describe, expect, it } from 'vitest';
import { findLinkedBuild, parseSyncLink } from './deepLink';

describe('reading a sync link', () => {
  it.each([
    ['tarvik://sync?build=druid/frost-wolf&lvl=45', { build: 'druid/frost-wolf', lvl: 45, model: null }],
    ['tarvik://sync?build=frost-wolf', { build: 'frost-wolf', lvl: 60, model: null }],
    ['tarvik://sync?build=frost-wolf&lvl=&model=', { build: 'frost-wolf', lvl: 60, model: null }],
    ['tarvik://sync?build=frost-wolf&lvl=50&model=budget', { build: 'frost-wolf', lvl: 50, model: 'budget' }],
    ['tarvik://sync?build=druid%2Ffrost-wolf&model=bud+get', { build: 'druid/frost-wolf', lvl: 60, model: 'bud get' }],
    ['tarvik://sync?lvl=abc&build=x', { build: 'x', lvl: NaN, model: null }],
  ])('%s', (text, expected) => {
    expect(parseSyncLink(text)).toEqual(expected);
  });

  it.each([
    ['not a link at all'],
    ['tarvik://sync'],
    ['tarvik://sync?build='],
    ['tarvik://sync?lvl=45'],
    ['tarvik://sync?build=a/b/c'],
    ['tarvik://sync?build=..%2Fx'],
    ['tarvik://sync?build=x&model=..%2F..%2Fetc'],
    ['tarvik://sync?build=x&model=a%2Fb'],
    ['tarvik://sync?build=x&model=a%5Cb'],
    ['tarvik://sync?build=x&model=a%0Ab'],
    [`tarvik://sync?build=${'a'.repeat(121)}`],
    [`tarvik://sync?build=x&model=${'m'.repeat(121)}`],
  ])('ignores %s', (text) => {
    expect(parseSyncLink(text)).toBeNull();
  });
});

describe('finding the linked build', () => {
  const builds = [
    { key: 'druid/frost-wolf', slug: 'frost-wolf' },
    { key: 'ranger/frost-wolf', slug: 'lightning-arrow' },
  ];

  it('matches key or slug exactly, first in list order, letter case included', () => {
    expect(findLinkedBuild('frost-wolf', builds)).toBe(builds[0]);
    expect(findLinkedBuild('ranger/frost-wolf', builds)).toBe(builds[1]);
    expect(findLinkedBuild('lightning-arrow', builds)).toBe(builds[1]);
    expect(findLinkedBuild('Druid/Frost-Wolf', builds)).toBeNull();
    expect(findLinkedBuild('frost-wolf', [])).toBeNull();
  });
});
