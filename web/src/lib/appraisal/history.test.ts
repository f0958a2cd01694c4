import { describe, expect, it } from 'vitest';
import { newEntryId, soundEntry, soundHistory, withNewEntry, type HistoryEntry } from './history';

const entry = (id: string, rawText = `Rarity: Rare\n${id}`): HistoryEntry => ({
  id,
  rawText,
  displayName: id,
  rarity: 'Rare',
  focusedBuildKey: '',
  editableFilters: [],
  tradeResult: null,
  timestamp: 1,
});

describe('history entries', () => {
  it('ids are the milliseconds, a hyphen and up to five base-36 characters', () => {
    expect(newEntryId(1766750000123, 0.123456789)).toMatch(/^1766750000123-[0-9a-z]{1,5}$/);
    expect(newEntryId(5, 0)).toBe('5-');
  });

  it('a new entry goes to the front, the one for the same text leaves, the list keeps ten', () => {
    const list = Array.from({ length: 10 }, (_, i) => entry(`e${i}`));
    const again = { ...entry('e4'), id: 'e4', timestamp: 2 };
    expect(withNewEntry(list, again).map((e) => e.id)).toEqual(['e4', 'e0', 'e1', 'e2', 'e3', 'e5', 'e6', 'e7', 'e8', 'e9']);
    expect(withNewEntry(list, entry('new')).map((e) => e.id)).toEqual(['new', ...list.slice(0, 9).map((e) => e.id)]);
  });

  it('a stored entry keeps its sound members; members of the wrong kind take their empty values', () => {
    expect(soundEntry(entry('a'))).toEqual(entry('a'));
    expect(soundEntry({ id: 4, rawText: 'Rarity: Rare\nX', displayName: null, editableFilters: 'x', tradeResult: [], timestamp: 'now' })).toEqual({
      id: '',
      rawText: 'Rarity: Rare\nX',
      displayName: '',
      rarity: '',
      focusedBuildKey: '',
      editableFilters: [],
      tradeResult: null,
      timestamp: 0,
    });
    for (const bad of [null, 3, 'text', [], { id: 'x' }, { rawText: '   ' }]) expect(soundEntry(bad)).toBeNull();
  });
});

describe('soundHistory', () => {
  it('gives every entry an id of its own, since the page keys its lists by id', () => {
    const stored = [entry('a'), entry('a', 'Rarity: Rare\nother'), { ...entry(''), id: undefined }, entry('1-r0')];
    const ids = soundHistory(stored).map((e) => e.id);
    expect(ids[0]).toBe('a');
    expect(new Set(ids).size).toBe(4);
  });
});
