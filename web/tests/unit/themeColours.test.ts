import { describe, expect, it } from 'vitest';
import { checkThemeColours, definedColours, undefinedColourClasses } from '../../tools/theme-colours.mjs';

const defined = definedColours(':root { --color-amber-300: oklch(1 0 0); }', '@theme { --color-gold-200: #f6e1ad; --color-poe-rare: #ffff77; }');

describe('colour classes against the theme', () => {
  it.each([
    ['a defined theme colour', 'class="text-gold-200"', []],
    ['a stock colour with opacity and variants', `'hover:border-amber-300/40 disabled:bg-amber-300/[0.3]'`, []],
    ['an undefined shade of a theme colour', 'class="rounded border text-gold-100"', ['text-gold-100']],
    ['an undefined shade behind variants', `{on ? 'peer-checked:bg-gold-900/20' : ''}`, ['bg-gold-900']],
    ['a gradient stop and a ring', '"from-obsidian-900/40 ring-gold-200"', ['from-obsidian-900']],
    ['sizes, arbitrary values and other utilities', '"text-[0.7rem] text-2xl border-2 bg-[#0b0a0e] border-spacing-10 bg-linear-45 to-50%"', []],
    ['colour words inside other names', '"data-text-gold-100 my-bg-gold-100"', []],
  ])('%s', (_n, source, found) => {
    expect(undefinedColourClasses(source, defined).map((p) => p.className)).toEqual(found);
  });

  it('reports the line of each one', () => {
    expect(undefinedColourClasses('a\n<b class="text-gold-200 bg-gold-50">\n', defined)).toEqual([{ line: 2, className: 'bg-gold-50', colour: 'gold-50' }]);
  });

  it('the page uses no colour the theme leaves out', () => {
    expect(checkThemeColours(decodeURIComponent(new URL('../..', import.meta.url).pathname))).toEqual([]);
  });
});
