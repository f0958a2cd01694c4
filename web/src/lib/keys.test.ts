import { describe, expect, it } from 'vitest';
import { keyAction, type KeyInput } from './keys';
import { stepScale, rootFontSize } from './settings/scale';

const key = (k: string, mods: Partial<KeyInput> = {}): KeyInput => ({
  key: k,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  targetTag: 'BODY',
  ...mods,
});
const appraiseWithHistory = { view: 'appraise', historyLength: 2 };

describe('keyAction', () => {
  it.each([
    ['Escape', key('Escape'), 'hide'],
    ['Escape in a text field', key('Escape', { targetTag: 'input' }), 'hide'],
    ['Ctrl+=', key('=', { ctrlKey: true }), 'scale-up'],
    ['Ctrl++', key('+', { ctrlKey: true }), 'scale-up'],
    ['Meta+=', key('=', { metaKey: true }), 'scale-up'],
    ['Ctrl+-', key('-', { ctrlKey: true }), 'scale-down'],
    ['Ctrl+0', key('0', { ctrlKey: true }), 'scale-reset'],
    ['Ctrl+0 in a field', key('0', { ctrlKey: true, targetTag: 'TEXTAREA' }), 'scale-reset'],
    ['plain "+"', key('+'), null],
    ['plain "0"', key('0'), null],
    ['Alt+Left', key('ArrowLeft', { altKey: true }), 'older-entry'],
    ['"["', key('['), 'older-entry'],
    ['Alt+Right', key('ArrowRight', { altKey: true }), 'newer-entry'],
    ['"]"', key(']'), 'newer-entry'],
    ['Left without Alt', key('ArrowLeft'), null],
    ['"[" in a number field', key('[', { targetTag: 'INPUT' }), null],
    ['"]" in a drop-down', key(']', { targetTag: 'select' }), null],
    ['a letter', key('d', { ctrlKey: true }), null],
  ])('%s', (_name, input, expected) => {
    expect(keyAction(input, appraiseWithHistory)).toBe(expected);
  });

  it.each([
    ['another view', { view: 'shop', historyLength: 5 }],
    ['a single history entry', { view: 'appraise', historyLength: 1 }],
  ])('history keys do nothing in %s', (_name, ctx) => {
    expect(keyAction(key('['), ctx)).toBeNull();
    expect(keyAction(key('ArrowRight', { altKey: true }), ctx)).toBeNull();
  });
});

describe('stepScale', () => {
  it.each([
    [100, 1, 115],
    [115, 1, 130],
    [145, 1, 145],
    [130, -1, 115],
    [100, -1, 100],
    [120, 1, 130],
    [120, -1, 100],
  ] as const)('%d %+d gives %d', (from, step, to) => {
    expect(stepScale(from, step)).toBe(to);
  });

  it.each([
    [100, '16px'],
    [115, '18.4px'],
    [130, '20.8px'],
    [145, '23.2px'],
  ])('root font size at %d %%', (scale, size) => {
    expect(rootFontSize(scale)).toBe(size);
  });
});
