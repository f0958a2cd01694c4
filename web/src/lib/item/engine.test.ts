// Item texts through the whole engine against the sample data site's documents: parse, appraise,
// filter rows, Trade2 query and browser link.
import { describe, expect, it } from 'vitest';
import { appraiseItem } from './appraise';
import { findBuildSlot, findUniqueBuilds } from './fit';
import { parseItemText, weaponFamilyOf } from './parser';
import { buildRareQuery, buildUniqueQuery, buildUniqueStatFilters, rareStatFiltersFor, tradeSearchLink } from './query';
import { itemText, itemTexts } from './__fixtures__';
import { queryLeague, takeFeeds } from '../feeds';
import type { ParsedItem } from './types';

const files = import.meta.glob('../../../../scripts/dev_sites/site/poe2/data/*.json', { eager: true, import: 'default' }) as Record<string, unknown>;
const doc = (name: string) => Object.entries(files).find(([path]) => path.endsWith(`/${name}`))?.[1];
const present = doc('build-weights.json') !== undefined && doc('economy-live.json') !== undefined;

const feeds = takeFeeds({ build_weights: doc('build-weights.json'), economy: doc('economy-live.json') });
const builds = feeds.builds;
const economy = feeds.economy;
const parse = (name: string) => parseItemText(itemText(name)) as ParsedItem;

describe.skipIf(!present)('the fixture set against the sample documents', () => {
  it('holds the 27 sample builds', () => {
    expect(builds).toHaveLength(27);
  });

  it.each(Object.keys(itemTexts))('%s appraises into a consistent record', (name) => {
    const item = parse(name);
    const a = appraiseItem(item, builds, economy);
    expect(a.item).toBe(item);
    expect(a.best).toBe(a.rankings[0] ?? null);
    for (let i = 1; i < a.rankings.length; i++) expect(a.rankings[i - 1].score).toBeGreaterThanOrEqual(a.rankings[i].score);
    for (const fit of a.rankings) {
      expect(findBuildSlot(fit.preset, item)).toBe(fit.slot);
      expect(fit.score).toBeGreaterThanOrEqual(0);
      expect(fit.score).toBeLessThanOrEqual(100);
      for (const m of fit.matched) expect(item.modLines).toContain(m.matchedLine);
    }
    if (a.unjudged) {
      // Nothing to judge it by: no letter, and never a verdict that throws the item away.
      expect(a.grade).toMatchObject({ letter: '?', reasons: [] });
      expect(`${a.actionLabel} ${a.guidance}`).not.toMatch(/vendor|salvage|disenchant/i);
    } else {
      expect(a.grade.numeric).toBeGreaterThanOrEqual(5);
      expect(a.grade.reasons.length).toBeGreaterThan(0);
      expect(a.grade.reasons.length).toBeLessThanOrEqual(3);
    }
    expect(a.actionLabel).toMatch(/^[A-Z0-9 —/()<=+.-]+$/);
    expect(JSON.parse(JSON.stringify(a.grade))).toEqual(a.grade);
  });

  it('prices Headhunter from the document and links its unique search', () => {
    const a = appraiseItem(parse('unique-belt-headhunter'), builds, economy);
    const entry = economy!.uniques_by_name!.headhunter;
    expect(a.economy).toMatchObject({ kind: 'Unique', name: entry.name, price_ex: entry.price_ex, divEx: economy!.meta!.divine_ex });
    expect(a.economy!.tradeQueryPayload).toEqual(buildUniqueQuery(entry.name, entry.base));
    const link = tradeSearchLink(a.economy!.league, a.economy!.tradeQueryPayload, 'https://t');
    expect(JSON.parse(decodeURIComponent(link.split('?q=')[1]))).toEqual(a.economy!.tradeQueryPayload);
    // A chase unique: at least five divines.
    expect(entry.price_ex).toBeGreaterThanOrEqual(5 * a.economy!.divEx);
    expect([a.grade.letter, a.actionLabel]).toEqual(['S+', 'JACKPOT — KEEP / SELL']);
  });

  it('prices currency, emotions and waystones as stackables', () => {
    for (const name of ['currency-exalted', 'emotion-distilled-ire', 'waystone-t15']) {
      const a = appraiseItem(parse(name), builds, economy);
      expect(a.economy?.kind, name).toBe('Currency / Stackable');
      expect(a.rankings, name).toEqual([]);
      expect(a.economy!.tradeQueryPayload.query).toEqual({ status: { option: 'available' }, type: a.economy!.name });
    }
  });

  it('turns the best fit of a rare ring into rows and a query the service takes', () => {
    const item = parse('rare-ring-advanced');
    const a = appraiseItem(item, builds, economy);
    expect(a.economy).toBeNull();
    expect(a.best!.slot.key.toLowerCase() + a.best!.slot.slot.toLowerCase()).toContain('ring');
    const rows = rareStatFiltersFor(a.best!, item);
    // Cold implicit and all-resistance line: 24 + 3 × 14 = 66, summed into one row at 80 %.
    expect(rows[0]).toMatchObject({ id: 'pseudo.pseudo_total_elemental_resistance', minVal: 52, enabled: true });
    const stats = (a.best!.slot.trade_stats ?? []).map((s) => s.id);
    for (const r of rows.slice(1)) expect(stats).toContain(r.id);
    expect(rows.filter((r) => r.enabled).length).toBeLessThanOrEqual(5);
    const q = buildRareQuery(a.best!.tradeCategory, rows, null);
    expect(q.query.filters?.type_filters?.filters.rarity).toEqual({ option: 'rare' });
    const sent = q.query.stats?.[0].filters ?? [];
    expect(sent.map((f) => f.id)).toEqual(rows.filter((r) => r.enabled).map((r) => r.id));
    expect(tradeSearchLink(queryLeague(economy), q, 'https://t')).toContain('/trade2/search/poe2/');
  });

  it('fits a bow only to builds whose weapon slot takes a bow', () => {
    const bow = parse('rare-bow-advanced');
    const a = appraiseItem(bow, builds, economy);
    expect(a.rankings.length).toBeGreaterThan(0);
    for (const fit of a.rankings) {
      const family = weaponFamilyOf(`${fit.slot.base ?? ''} ${fit.slot.item_class ?? ''} ${fit.slot.slot}`);
      expect(['', 'bow']).toContain(family);
    }
    // Weapon rows leave the damage lines to the DPS floor.
    const rows = rareStatFiltersFor(a.best!, bow);
    expect(rows.filter((r) => r.enabled).length).toBeLessThanOrEqual(2);
    for (const r of rows.filter((x) => /adds |increased physical damage/i.test(x.modLine))) expect(r.enabled).toBe(false);
  });

  it('finds unique filter rows and the builds that list a unique', () => {
    for (const b of builds) {
      for (const u of b.uniques ?? []) {
        expect(findUniqueBuilds(u.name, builds).some((use) => use.preset === b)).toBe(true);
      }
    }
    const rows = buildUniqueStatFilters(parse('unique-amulet-advanced'), builds);
    for (const r of rows) expect(r.weight).toBe(r.rollPct ?? 50);
  });
});

describe('whole pipeline on scrambled item texts', () => {
  // A small seeded generator keeps the cases the same from run to run.
  let seed = 20240601;
  const random = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  const pool = Object.values(itemTexts).flatMap((t) => t.split('\n'));
  const noise = [
    '',
    '--------',
    '{ Prefix Modifier (Tier: 0) }',
    '{',
    'Rarity: Unique',
    'Rarity: Rare',
    'Corrupted',
    'Sockets:',
    `Item Level: ${'9'.repeat(400)}`,
    '+1e308(1-2) to maximum Life',
    'Attacks per Second: 0',
    'Physical Damage: 5-',
    '\u0000\uDFFF',
  ];

  it('never throws and keeps scores, grades and queries in range', () => {
    for (let n = 0; n < 300; n++) {
      const lines = Array.from({ length: 2 + Math.floor(random() * 30) }, () =>
        random() < 0.15 ? noise[Math.floor(random() * noise.length)] : pool[Math.floor(random() * pool.length)],
      );
      const item = parseItemText(lines.join(random() < 0.5 ? '\n' : '\r\n'));
      if (!item) continue;
      const a = appraiseItem(item, builds, economy);
      if (a.unjudged) expect(a.grade.letter).toBe('?');
      else expect(a.grade.numeric).toBeGreaterThanOrEqual(5);
      for (const fit of a.rankings) expect(Number.isInteger(fit.score)).toBe(true);
      const rows = a.best ? rareStatFiltersFor(a.best, item, 70) : buildUniqueStatFilters(item, builds);
      const q = a.best ? buildRareQuery(a.best.tradeCategory, rows, item.weaponStats?.q20TotalDps ?? null) : buildUniqueQuery(item.titleName, item.baseName);
      expect(() => tradeSearchLink(queryLeague(economy), q, 'https://t')).not.toThrow();
    }
  });
});
