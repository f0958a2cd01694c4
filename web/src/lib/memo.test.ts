import { describe, expect, it } from 'vitest';
import { memoLast } from './memo';

describe('memoLast', () => {
  it('runs once for the same arguments and again when any of them changes', () => {
    let runs = 0;
    const list = [1, 2];
    const f = memoLast((xs: number[], k: number) => {
      runs++;
      return xs.map((x) => x * k);
    });
    const first = f(list, 2);
    expect(f(list, 2)).toBe(first);
    expect(runs).toBe(1);
    expect(f([1, 2], 2)).toEqual([2, 4]);
    expect(f([1, 2], 3)).toEqual([3, 6]);
    expect(runs).toBe(3);
  });
});
