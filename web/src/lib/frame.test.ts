import { describe, expect, it } from 'vitest';
import { footerScrolls } from './frame';

describe('footerScrolls', () => {
  // The panel is the window less 6 px around it: 428 px in the smallest window, 868 px in the default one.
  it.each([
    [428, 100, false],
    [428, 115, true],
    [428, 145, true],
    [868, 145, false],
    [556, 145, true],
    [557, 145, false],
    [0, 145, false], // not measured yet
  ])('a %i px panel at %i %%: %s', (height, scale, scrolls) => {
    expect(footerScrolls(height, scale)).toBe(scrolls);
  });
});
