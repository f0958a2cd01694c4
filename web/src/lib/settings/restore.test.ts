import { describe, expect, it } from 'vitest';
import { restoreSettings } from './restore';
import { STORAGE_KEYS as K, type KeyValueStore } from './storage';

function store(values: Record<string, string>, failOn?: string): () => KeyValueStore {
  return () => ({
    getItem(key) {
      if (key === failOn) throw new Error('SecurityError');
      return values[key] ?? null;
    },
    setItem() {},
    removeItem() {},
  });
}

/** A history entry as the page stores it. */
const entry = (id: string) => ({
  id,
  rawText: `Item Class: Rings\nRarity: Rare\nRing ${id}`,
  displayName: `Ring ${id}`,
  rarity: 'Rare',
  focusedBuildKey: '',
  editableFilters: [],
  tradeResult: null,
  timestamp: 1,
});

const parse = (t: string) => (t.includes('Item Class:') ? { raw: t } : null);

const full = {
  [K.uiScale]: '130',
  [K.activeBuild]: 'witch/blood-mage',
  [K.activeStage]: '45',
  [K.equippedWeapon]: 'Item Class: Bows\nRarity: Rare',
  [K.history]: JSON.stringify([entry('a'), entry('b')]),
  [K.campaignDone]: JSON.stringify(['act1-res']),
  [K.hideoutHotkey]: '1',
  [K.alwaysOnTop]: '1',
  [K.autoTradeMode]: 'manual',
};

// What the restore takes from `full` before it reaches the history, and all of it.
const beforeHistory = {
  uiScale: 130,
  autoTradeMode: 'manual',
  activeBuildKey: 'witch/blood-mage',
  activeStage: 45,
  savedWeapon: { raw: full[K.equippedWeapon] },
};
const everything = {
  ...beforeHistory,
  history: [entry('a'), entry('b')],
  campaignDone: ['act1-res'],
  hideoutHotkeyOn: true,
  alwaysOnTop: true,
};

describe('restoreSettings', () => {
  it('takes every key of a complete, valid storage', () => {
    const { settings, complete } = restoreSettings(store(full), parse);
    expect(complete).toBe(true);
    expect(settings).toEqual(everything);
  });

  it('leaves everything at its default with empty storage', () => {
    expect(restoreSettings(store({}), parse)).toEqual({ settings: {}, complete: true });
  });

  it.each([
    ['a text size that is not a step', { [K.uiScale]: '120' }, {}],
    ['a stage that is not a stage level', { [K.activeStage]: '50' }, {}],
    ['an unknown auto-trade mode', { [K.autoTradeMode]: 'MANUAL' }, {}],
    ['F5 and pin other than exactly "1"', { [K.hideoutHotkey]: 'true', [K.alwaysOnTop]: '01' }, {}],
    ['a weapon text that no longer parses', { [K.equippedWeapon]: 'junk' }, { savedWeapon: null }],
    ['history and campaign JSON that is not an array', { [K.history]: '{"a":1}', [K.campaignDone]: '3' }, {}],
  ])('ignores %s', (_name, values, expected) => {
    expect(restoreSettings(store(values), parse)).toEqual({ settings: expected, complete: true });
  });

  it('takes at most 10 sound history entries, leaving out the rest', () => {
    const entries = [null, 7, { id: 'no text' }, ...Array.from({ length: 12 }, (_, i) => entry(String(i)))];
    const { settings } = restoreSettings(store({ [K.history]: JSON.stringify(entries) }), parse);
    expect(settings.history).toEqual(Array.from({ length: 10 }, (_, i) => entry(String(i))));
  });

  it('stops at a history text that is not JSON: campaign, F5 and pin stay at their defaults', () => {
    const { settings, complete } = restoreSettings(store({ ...full, [K.history]: '[{oops' }), parse);
    expect(complete).toBe(false);
    expect(settings).toEqual(beforeHistory);
  });

  it.each([
    // Reading any of the grouped keys fails before any of them is taken.
    [K.uiScale, {}],
    [K.activeBuild, { uiScale: 130 }],
    [K.autoTradeMode, { uiScale: 130 }],
    // The pin is read last: everything before it is kept.
    [K.alwaysOnTop, { ...everything, alwaysOnTop: undefined }],
  ])('a failing read of %s ends the restore there', (key, expected) => {
    expect(restoreSettings(store(full, key), parse)).toEqual({ settings: expected, complete: false });
  });

  it('survives storage that cannot even be looked up, and a parser that throws', () => {
    const none = () => {
      throw new Error('denied');
    };
    expect(restoreSettings(none, parse)).toEqual({ settings: {}, complete: false });
    const throwing = () => {
      throw new Error('bad');
    };
    expect(restoreSettings(store({ [K.equippedWeapon]: 'x' }), throwing).settings).toEqual({ savedWeapon: null });
  });
});
