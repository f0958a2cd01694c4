// The card's panels against the sample data site's documents: every case the panels read is there.
import { describe, expect, it } from 'vitest';
import { checkWaystone } from './waystone';
import { findBaseAdvice } from './bases';
import { inspectAnoints } from './anoints';
import { parseItemText } from './parser';
import { itemText } from './__fixtures__';
import { takeFeeds } from '../feeds';
import type { ParsedItem } from './types';

const files = import.meta.glob('../../../../scripts/dev_sites/site/poe2/data/*.json', { eager: true, import: 'default' }) as Record<string, unknown>;
const doc = (name: string) => Object.entries(files).find(([path]) => path.endsWith(`/${name}`))?.[1];
const present = ['build-weights.json', 'economy-live.json', 'anoints.json'].every((n) => doc(n) !== undefined);
const { builds, economy, anoints } = takeFeeds({ build_weights: doc('build-weights.json'), economy: doc('economy-live.json'), anoints: doc('anoints.json') });
const parse = (text: string) => parseItemText(text) as ParsedItem;

describe.skipIf(!present)('panels against the sample documents', () => {
  it('every build warning flags the line it names, with its severity', () => {
    const seen = new Set<string>();
    for (const b of builds) {
      for (const w of b.waystone_warnings ?? []) {
        const line = w.mod.replace('#', '20');
        const item = parse(`Item Class: Waystones\nRarity: Magic\nWaystone (Tier 15)\n--------\nWaystone Tier: 15\n--------\n${line}`);
        const flag = checkWaystone(item, b)!.flags[0];
        expect(flag, `${b.key}: ${w.mod}`).toMatchObject({ fromBuild: true, label: w.mod, severity: w.severity, why: w.why });
        seen.add(w.severity);
      }
    }
    expect([...seen].sort()).toEqual(['brick', 'caution', 'high']);
  });

  it('holds chance bases of every grade step, and the sample belt is the jackpot', () => {
    const letters = new Set<string>();
    for (const c of economy!.chance_bases!) {
      const item = parse(`Item Class: Misc\nRarity: Normal\n${c.base}\n--------\nItem Level: 60`);
      letters.add(findBaseAdvice(item, economy, builds)!.grade.letter);
    }
    expect([...letters].sort()).toEqual(['A', 'B', 'S']);
    const belt = findBaseAdvice(parse(itemText('normal-belt-chance')), economy, builds)!;
    expect(belt.chanceTarget?.top_unique).toBe('Headhunter');
    expect(belt.grade).toMatchObject({ letter: 'S', numeric: 88 });
    expect(belt.craftBuilds.length).toBeGreaterThan(0);
  });

  it('the sample magic ring is a meta crafting base', () => {
    const advice = findBaseAdvice(parse(itemText('magic-ring-craft')), economy, builds)!;
    expect(advice.craftBuilds.length).toBeGreaterThanOrEqual(2);
    expect(advice.grade).toMatchObject({ letter: 'A', numeric: 74, estimate: 'Meta Craft Base' });
  });

  it('the anointed amulet matches the builds that want its notable, and costs something', () => {
    const amulet = parse(itemText('rare-amulet-anointed'));
    const fans = builds.filter((b) => b.anoint_notable === 'Heavy Frost');
    expect(fans.length).toBeGreaterThan(0);
    for (const b of fans) expect(inspectAnoints(amulet, anoints, economy, b)).toMatchObject({ kind: 'amulet', matchesBuildBis: true });
    const other = builds.find((b) => b.anoint_notable && b.anoint_notable !== 'Heavy Frost')!;
    const got = inspectAnoints(amulet, anoints, economy, other);
    if (got?.kind !== 'amulet') throw new Error('no amulet inspection');
    expect(got.allocated!.totalEx).toBeGreaterThan(0);
    expect(got.buildBis!.name).toBe(other.anoint_notable);
  });

  it('an emotion the document names Liquid is found by its Distilled title and priced', () => {
    const got = inspectAnoints(
      parse('Item Class: Stackable Currency\nRarity: Currency\nDistilled Isolation\n--------\nStack Size: 1/10'),
      anoints,
      economy,
      null,
    );
    if (got?.kind !== 'emotion') throw new Error('no emotion inspection');
    expect(got.emotionName).toBe('Liquid Isolation');
    expect(got.topAnointsUsingEmotion.length).toBeGreaterThan(0);
    const iso = got.topAnointsUsingEmotion[0].emotions.find((e) => e.slug === 'isolation')!;
    expect(iso.priceEx).toBeGreaterThan(0);
  });
});
