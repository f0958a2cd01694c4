import { describe, expect, it } from 'vitest';
import { bannersCompact, footerScrolls, newCardScrollTop } from './frame';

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

describe('bannersCompact', () => {
  // One line each in the smallest window at every text size; whole in the default window at every one.
  it.each([
    [428, 100, true],
    [428, 145, true],
    [868, 100, false],
    [868, 145, false],
    [511, 100, true],
    [512, 100, false],
    [0, 145, false], // not measured yet
  ])('a %i px panel at %i %%: %s', (height, scale, compact) => {
    expect(bannersCompact(height, scale)).toBe(compact);
  });
});

describe('newCardScrollTop', () => {
  it.each([
    ['the card head fits from the top of the view', 600, 120, 260, 0],
    ['exactly fits', 260, 120, 260, 0],
    ['a short view opens on the card', 238, 120, 290, 120],
    ['a card head taller than the view still starts at the card', 100, 120, 400, 120],
  ])('%s', (_, view, cardTop, headBottom, want) => {
    expect(newCardScrollTop(view, cardTop, headBottom)).toBe(want);
  });
});
