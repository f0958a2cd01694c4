import { describe, expect, it, vi } from 'vitest';
import { exampleText } from '../appraisal/examples';
import type { TradeResult } from '../commands';
import { itemText } from '../item/__fixtures__';
import { buildUniqueStatFilters } from '../item/query';
import { STORAGE_KEYS as K } from '../settings/storage';
import { harness, useFakeTimers } from './__support__/harness';

useFakeTimers();

// The sample data site's documents: real builds (with slots) and a priced economy.
const files = import.meta.glob('../../../../scripts/dev_sites/site/poe2/data/*.json', { eager: true, import: 'default' }) as Record<string, unknown>;
const doc = (name: string) => Object.entries(files).find(([path]) => path.endsWith(`/${name}`))?.[1];
const siteReply = {
  build_weights: doc('build-weights.json'),
  economy: doc('economy-live.json'),
  anoints: doc('anoints.json'),
  poe2_dir: '',
  detected_build: null,
};

/** A started page holding the sample documents; no comparison starts by itself. */
async function page(init: Record<string, string> = {}) {
  const h = harness({ [K.autoTradeMode]: 'manual', ...init });
  h.feeds.reply = siteReply;
  h.page.start();
  await vi.runAllTimersAsync();
  return h;
}

/** A rare ring text that differs from the example by its name. */
const ring = (n: number) => exampleText('ring').replace('Brimstone Band', `Brimstone Band ${n}`);

const result = (error: string): TradeResult => ({
  total_matches: 0,
  query_id: '',
  trade_url: '',
  min_ex: null,
  median_ex: null,
  max_ex: null,
  listings: [],
  rate_limited_secs: null,
  error,
});

const stored = (h: Awaited<ReturnType<typeof page>>) => JSON.parse(h.store.getItem(K.history) ?? 'null');

describe('a new appraisal', () => {
  it('the rare ring: its card, one history entry, the best fit focused with its rows, a 280 ms flash', async () => {
    const h = await page();
    const a = h.page.appraisal;
    h.page.shell.show('shop');
    h.page.shell.showHint('Hover an item first');
    a.showRareTab('mods');
    a.tryExample('ring');

    expect(h.page.shell.view).toBe('appraise');
    expect(h.page.shell.hintText).toBe('');
    expect(a.currentAppraisal?.item.titleName).toBe('Brimstone Band');
    expect(a.rareTab).toBe('trade');
    expect(a.history).toHaveLength(1);
    const entry = a.history[0];
    expect(entry.id).toMatch(/^\d+-[0-9a-z]{1,5}$/);
    expect(entry).toMatchObject({ rawText: exampleText('ring'), displayName: 'Brimstone Band · Sapphire Ring', rarity: 'Rare', tradeResult: null });
    const best = a.currentAppraisal!.best!;
    expect(a.focusedBuildKey).toBe(best.preset.key);
    expect(entry.focusedBuildKey).toBe(best.preset.key);
    expect(a.editableFilters.length).toBeGreaterThan(0);
    expect(stored(h)[0].editableFilters).toEqual(JSON.parse(JSON.stringify(a.editableFilters)));

    expect(a.cardFlash).toBe(true);
    await vi.advanceTimersByTimeAsync(279);
    expect(a.cardFlash).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(a.cardFlash).toBe(false);
  });

  it.each([
    ['waystone', 'Dread Path', 0],
    ['unique', 'Headhunter', 1],
    ['ring', 'Brimstone Band', 1],
  ])('the %s example parses as %s', async (kind, name, minRows) => {
    const h = await page();
    h.page.appraisal.tryExample(kind);
    expect(h.page.appraisal.currentAppraisal?.item.titleName).toBe(name);
    expect(h.page.appraisal.editableFilters.length).toBeGreaterThanOrEqual(minRows);
  });

  it('a text that does not parse changes nothing', async () => {
    const h = await page();
    h.page.appraisal.tryExample('ring');
    await vi.advanceTimersByTimeAsync(300);
    h.page.shell.showHint('kept');
    const before = { history: h.page.appraisal.history, text: h.page.appraisal.currentItemText, writes: h.store.writes.length };
    for (const text of ['', '   ', 'hello there', 'Sockets: S']) h.emit('appraise-item', text);
    expect(h.page.appraisal.history).toBe(before.history);
    expect(h.page.appraisal.currentItemText).toBe(before.text);
    expect(h.page.appraisal.cardFlash).toBe(false);
    expect(h.page.shell.hintText).toBe('kept');
    expect(h.store.writes.length).toBe(before.writes);
  });

  it('the same text again keeps its id at the front with a fresh time, no result and new rows', async () => {
    const h = await page();
    const a = h.page.appraisal;
    a.tryExample('ring');
    const first = a.history[0];
    a.takeResult(first.id, result('stale'));
    await vi.advanceTimersByTimeAsync(5000);
    a.tryExample('unique');
    a.appraiseText(`\n${exampleText('ring')}\n\n`);
    expect(a.history.map((e) => e.displayName)).toEqual(['Brimstone Band · Sapphire Ring', 'Headhunter · Heavy Belt']);
    expect(a.history[0].id).toBe(first.id);
    expect(a.history[0].timestamp).toBeGreaterThan(first.timestamp);
    expect(a.history[0].tradeResult).toBeNull();
    expect(a.tradeResult).toBeNull();
  });

  it('the eleventh appraisal drops the oldest; a restart shows no card but all ten entries', async () => {
    const h = await page();
    for (let n = 1; n <= 11; n++) h.page.appraisal.appraiseText(ring(n));
    expect(h.page.appraisal.history.map((e) => e.displayName)).toEqual(Array.from({ length: 10 }, (_, i) => `Brimstone Band ${11 - i} · Sapphire Ring`));
    expect(stored(h)).toHaveLength(10);

    const again = await page({ [K.history]: h.store.getItem(K.history)! });
    const a = again.page.appraisal;
    expect(a.currentAppraisal).toBeNull();
    expect([a.history.length, a.historyIndex]).toEqual([10, -1]);
    a.openHistoryEntry(0);
    expect(a.currentAppraisal?.item.titleName).toBe('Brimstone Band 11');
  });

  it('an appraisal and a reopened entry each write the history once, as the state holds it when done', async () => {
    const h = await page();
    const a = h.page.appraisal;
    const writes: unknown[] = [];
    const setItem = h.store.setItem.bind(h.store);
    h.store.setItem = (k, v) => {
      if (k === K.history) writes.push(JSON.parse(v));
      setItem(k, v);
    };
    const current = () => JSON.parse(JSON.stringify(a.history));
    for (const step of [() => a.appraiseText(ring(1)), () => a.tryExample('unique'), () => a.appraiseText(ring(2)), () => a.showOlderEntry()]) {
      writes.length = 0;
      step();
      expect(writes).toEqual([current()]);
    }
    expect(a.currentAppraisal?.item.titleName).toBe('Headhunter');
  });
});

describe('a stored history that is not sound', () => {
  const entry = (n: number) => ({
    id: `1-${n}`,
    rawText: ring(n),
    displayName: `Brimstone Band ${n}`,
    rarity: 'Rare',
    focusedBuildKey: '',
    editableFilters: [],
    tradeResult: null,
    timestamp: 1,
  });
  it.each([
    ['not JSON', '[{"id":', []],
    ['not a list', '{"0": {}}', []],
    ['records mixed with other values', JSON.stringify([1, 'x', null, [entry(1)], entry(2)]), ['1-2']],
    ['an oversized text', JSON.stringify([{ ...entry(1), rawText: 'Rarity: Rare\n'.repeat(5000) }, entry(2)]), ['1-2']],
    ['an entry without text', JSON.stringify([{ ...entry(1), rawText: 7 }, entry(2)]), ['1-2']],
    ['one id twice', JSON.stringify([entry(1), { ...entry(2), id: '1-1' }]), ['1-1', '1-r1']],
    ['more than ten entries', JSON.stringify(Array.from({ length: 14 }, (_, i) => entry(i))), Array.from({ length: 10 }, (_, i) => `1-${i}`)],
  ])('%s: the page starts with what is sound', async (_name, text, ids) => {
    const h = await page({ [K.history]: text });
    expect(h.page.feeds.builds.length).toBeGreaterThan(0);
    expect(h.page.appraisal.history.map((e) => e.id)).toEqual(ids);
    h.page.appraisal.openHistoryEntry(0);
    h.page.appraisal.tryExample('ring');
    expect(h.page.appraisal.history[0].rawText).toBe(exampleText('ring'));
  });
});

describe('reopening entries', () => {
  it('brings back the entry focus and result, keeps the tabs, does not flash; Prev/Next stop at the ends', async () => {
    const h = await page();
    const a = h.page.appraisal;
    a.appraiseText(ring(1));
    const firstFocus = a.focusedBuildKey;
    a.takeResult(a.history[0].id, result('kept'));
    a.appraiseText(ring(2));
    await vi.advanceTimersByTimeAsync(300);
    a.showRareTab('mods');
    expect([a.hasOlderEntry, a.hasNewerEntry]).toEqual([true, false]);

    a.showOlderEntry();
    expect(a.currentAppraisal?.item.titleName).toBe('Brimstone Band 1');
    expect([a.historyIndex, a.focusedBuildKey, a.tradeResult?.error]).toEqual([1, firstFocus, 'kept']);
    expect([a.rareTab, a.cardFlash]).toEqual(['mods', false]);
    expect(a.editableFilters.length).toBeGreaterThan(0);
    a.showOlderEntry();
    expect(a.historyIndex).toBe(1);
    a.showNewerEntry();
    expect(a.historyIndex).toBe(0);
    a.showNewerEntry();
    expect(a.historyIndex).toBe(0);
    for (const i of [-1, 2, 0.5, NaN]) a.openHistoryEntry(i);
    expect(a.historyIndex).toBe(0);
  });

  it('"[" and Alt+Left step back only with more than one entry and not from a field', async () => {
    const h = await page();
    const a = h.page.appraisal;
    const key = (k: string, extra: Partial<KeyboardEvent> = {}) =>
      h.page.handleKeyDown({ key: k, ctrlKey: false, metaKey: false, altKey: false, target: null, preventDefault() {}, ...extra } as unknown as KeyboardEvent);
    a.appraiseText(ring(1));
    key('[');
    expect(a.historyIndex).toBe(0);
    a.appraiseText(ring(2));
    key('[', { target: { tagName: 'INPUT' } as unknown as EventTarget });
    expect(a.historyIndex).toBe(0);
    key('ArrowLeft', { altKey: true });
    expect(a.historyIndex).toBe(1);
    key(']');
    expect(a.historyIndex).toBe(0);
  });

  it('an entry whose text no longer parses opens to the empty state without rows', async () => {
    const broken = [
      {
        id: '1-a',
        rawText: 'text of another version',
        displayName: 'Old',
        rarity: 'Rare',
        focusedBuildKey: '',
        editableFilters: [{ id: 'r' }],
        tradeResult: null,
        timestamp: 1,
      },
    ];
    const h = await page({ [K.history]: JSON.stringify(broken) });
    h.page.appraisal.openHistoryEntry(0);
    expect(h.page.appraisal.currentAppraisal).toBeNull();
    expect(h.page.appraisal.editableFilters).toEqual([]);
  });
});

describe('focusBuild', () => {
  it('loads a fit rows and clears the result; without a fit the rows go; auto-run queries only when asked', async () => {
    const h = await page();
    const a = h.page.appraisal;
    const query = vi.spyOn(h.page, 'queryAppraisalTrade');
    a.tryExample('ring');
    const other = a.currentAppraisal!.rankings.at(-1)!;
    a.takeResult(null, result('old'));
    a.focusBuild(other);
    expect(a.focusedBuildKey).toBe(other.preset.key);
    expect(a.focusedFit).toBe(other);
    expect(a.tradeResult).toBeNull();
    expect(a.history[0].focusedBuildKey).toBe(other.preset.key);
    expect(query).not.toHaveBeenCalled();
    a.focusBuild(other, true);
    expect(query).toHaveBeenCalledTimes(1);
    a.focusBuild(null);
    expect(a.editableFilters).toEqual([]);
    expect(a.history[0].editableFilters).toEqual([]);
  });
});

describe('the clipboard and the documents', () => {
  it('paste appraises a text; an unreadable or blank clipboard does nothing', async () => {
    let clip: () => Promise<unknown> = async () => exampleText('unique');
    const h = harness({}, { readClipboard: () => clip() });
    h.feeds.reply = siteReply;
    h.page.start();
    await vi.runAllTimersAsync();
    for (const bad of [async () => Promise.reject('no clipboard'), async () => '  \n', async () => null]) {
      clip = bad;
      await h.page.appraisal.pasteFromClipboard();
    }
    expect(h.page.appraisal.history).toEqual([]);
    clip = async () => exampleText('unique');
    await h.page.appraisal.pasteFromClipboard();
    expect(h.page.appraisal.currentAppraisal?.item.titleName).toBe('Headhunter');
  });

  it('a rare appraised before the build list gets its rows when the documents arrive', async () => {
    const h = harness();
    h.feeds.reply = siteReply;
    h.page.appraisal.tryExample('ring');
    expect(h.page.appraisal.editableFilters).toEqual([]);
    h.page.start();
    await vi.runAllTimersAsync();
    expect(h.page.appraisal.editableFilters.length).toBeGreaterThan(0);
    expect(stored(h)[0].editableFilters.length).toBe(h.page.appraisal.editableFilters.length);
  });

  it('a reply for an entry no longer shown goes to that entry only', async () => {
    const h = await page();
    const a = h.page.appraisal;
    a.appraiseText(ring(1));
    const asked = a.history[0].id;
    a.appraiseText(ring(2));
    a.takeResult(asked, result('late'));
    expect(a.tradeResult).toBeNull();
    expect(a.history.find((e) => e.id === asked)?.tradeResult?.error).toBe('late');
    expect(stored(h)[1].tradeResult.error).toBe('late');
    a.takeResult('gone', result('nowhere'));
    expect(a.history.map((e) => e.tradeResult?.error ?? null)).toEqual([null, 'late']);
  });
});

describe('fixtures', () => {
  it('a unique from the game: the price panel, the rolls tab, its mods split into variable and fixed', async () => {
    const h = await page();
    h.emit('appraise-item', itemText('unique-belt-headhunter'));
    const a = h.page.appraisal;
    expect(a.currentAppraisal?.economy?.kind).toBe('Unique');
    expect(a.cardCase).toBe('price');
    expect(a.uniqueTab).toBe('rolls');
    expect(a.variableMods.every((m) => m.isVariable && m.rolls.length > 0)).toBe(true);
    expect(a.variableMods.length + a.fixedMods.length).toBe(a.currentItem!.parsedMods.length);
  });
});

describe('items the card cannot judge', () => {
  const lines = (...l: string[]) => l.join('\n');
  const gem = itemText('gem-arc');
  const essence = lines(
    'Item Class: Stackable Currency',
    'Rarity: Currency',
    'Essence of Battle',
    '--------',
    'Stack Size: 3/10',
    '--------',
    'Upgrades a Magic item to a Rare item, adding a guaranteed modifier',
    '--------',
    'Right click this item then left click a Magic item to apply it.',
  );
  const currency = lines(
    'Item Class: Stackable Currency',
    'Rarity: Currency',
    "Lesser Jeweller's Orb",
    '--------',
    'Stack Size: 7/20',
    '--------',
    'Adds a Skill Socket to a Gem',
    '--------',
    'Shift click to unstack.',
  );
  const unidUnique = lines(
    'Item Class: Jewels',
    'Rarity: Unique',
    'Timeless Jewel',
    '--------',
    'Item Level: 82',
    '--------',
    'Unidentified',
    '--------',
    'Place into an allocated Jewel Socket on the Passive Skill Tree. Right click to remove from the Socket.',
  );
  // [what, text, verdict chip, guidance, what the search goes by]
  it.each<[string, string, string, string, Record<string, unknown>]>([
    [
      'a unique the feed does not list',
      itemText('unique-body-corrupted'),
      'NO PRICE DATA',
      "No price data for Kaom's Heart",
      { name: "Kaom's Heart", type: 'Glorious Plate' },
    ],
    ['a currency', currency, 'NO PRICE DATA', "No price data for Lesser Jeweller's Orb", { type: "Lesser Jeweller's Orb" }],
    ['a gem', gem, 'NO PRICE DATA', 'No price data for Arc', { type: 'Arc' }],
    ['an essence', essence, 'NO PRICE DATA', 'No price data for Essence of Battle', { type: 'Essence of Battle' }],
    ['an unidentified rare', itemText('unidentified-gloves'), 'UNIDENTIFIED', 'Unidentified — identify to appraise', { type: 'Riveted Mitts' }],
    ['an unidentified unique', unidUnique, 'UNIDENTIFIED', 'Unidentified — identify to appraise', { type: 'Timeless Jewel' }],
  ])('%s: says so, offers a search, and gives no grade, vendor verdict or rare comparison', async (_what, text, label, guidance, search) => {
    const h = await page({ [K.autoTradeMode]: 'as-only' });
    const a = h.page.appraisal;
    h.emit('appraise-item', text);
    await vi.runAllTimersAsync();
    const shown = a.currentAppraisal!;
    expect(shown.economy).toBeNull();
    expect(a.verdictLabel).toBe(label);
    expect(a.guidance).toBe(guidance);
    expect(a.cardCase).toBe('no-price');
    expect(a.shownGrade).toMatchObject({ letter: '?', reasons: [] });
    const said = `${a.verdictLabel} ${a.guidance} ${a.shownGrade!.headline} ${a.shownGrade!.estimate}`;
    expect(said).not.toMatch(/vendor|salvage|disenchant|shard|full|6\/6/i);
    // No rare's comparison, craft box, affix count or build rows, and nothing queried by itself.
    expect(a.focusedFit).toBeNull();
    expect(a.craftPotential).toBeNull();
    expect(a.baseAdvice).toBeNull();
    expect(shown.item.openAffixes).toBe(0);
    expect(h.calls.some(([cmd]) => cmd === 'query_trade2')).toBe(false);
    const query = h.page.trade.currentUniqueQuery ?? shown.unjudged!.query;
    expect(query.query).toMatchObject(search);
    if ('name' in search) {
      // A unique is compared as a unique: its own stat rows, by name.
      expect(a.uniqueSearch).toEqual({ name: search.name, base: search.type });
      expect(a.editableFilters).toEqual(buildUniqueStatFilters(shown.item, h.page.feeds.builds));
    } else {
      expect(a.uniqueSearch).toBeNull();
      expect(a.editableFilters).toEqual([]);
    }
  });

  it('a reopened unique without a price keeps its unique rows, never a rare fit', async () => {
    const h = await page();
    const a = h.page.appraisal;
    // The unique example under a name the feed does not list.
    h.emit('appraise-item', exampleText('unique').replace('Headhunter', 'Wyrmbelt'));
    const rows = JSON.parse(JSON.stringify(a.editableFilters));
    expect(rows.length).toBeGreaterThan(0);
    a.tryExample('ring');
    a.openHistoryEntry(1);
    expect(a.currentAppraisal?.item.titleName).toBe('Wyrmbelt');
    expect(a.focusedBuildKey).toBe('');
    expect(a.editableFilters).toEqual(rows);
  });
});

describe('one answer per card', () => {
  // A magic ring of item level 79 with a tier-1 prefix: crafting grade, too low for base advice.
  const magicRing = lines(
    'Item Class: Rings',
    'Rarity: Magic',
    'Vigorous Amethyst Ring',
    '--------',
    'Item Level: 79',
    '--------',
    '+11(7-13)% to Chaos Resistance (implicit)',
    '--------',
    '{ Prefix Modifier "Vigorous" (Tier: 1) — Life }',
    '+104(100-119) to maximum Life',
  );
  function lines(...l: string[]) {
    return l.join('\n');
  }

  it('a magic base graded for crafting is kept to craft, not vendored', async () => {
    const h = await page();
    const a = h.page.appraisal;
    a.appraiseText(magicRing);
    expect(a.baseAdvice).toBeNull();
    expect(a.craftPotential?.tier).toBe('high');
    expect(a.shownGrade).toMatchObject({ letter: 'A', headline: 'Endgame Craft Base' });
    expect(`${a.verdictLabel} ${a.guidance}`).not.toMatch(/vendor|salvage|disenchant/i);
    expect(a.verdictLabel).toBe('CRAFT BASE — KEEP');
  });
});
