// Items per second for the page's part of an appraisal: each iteration handles one item of the fixture
// set (cycling), so the reported hz is items per second and the mean is the time per item.
import { bench, describe } from 'vitest';
import { itemTexts } from '../src/lib/item/__fixtures__';
import { inspectAnoints } from '../src/lib/item/anoints';
import { appraiseItem } from '../src/lib/item/appraise';
import { findBaseAdvice } from '../src/lib/item/bases';
import { magicBaseGrade, rateCraftPotential } from '../src/lib/item/craft';
import { parseItemText } from '../src/lib/item/parser';
import { rareStatFiltersFor } from '../src/lib/item/query';
import { resistanceChips, sumResistances } from '../src/lib/item/resistances';
import type { ParsedItem } from '../src/lib/item/types';
import { checkWaystone } from '../src/lib/item/waystone';
import { weaponLine } from '../src/lib/item/weapon';
import { takeFeeds } from '../src/lib/feeds';

const files = import.meta.glob('../../scripts/dev_sites/site/poe2/data/*.json', { eager: true, import: 'default' }) as Record<string, unknown>;
const doc = (name: string) => Object.entries(files).find(([path]) => path.endsWith(`/${name}`))?.[1];
const { builds, economy, anoints } = takeFeeds({
  build_weights: doc('build-weights.json'),
  economy: doc('economy-live.json'),
  anoints: doc('anoints.json'),
});
if (builds.length === 0) console.warn('sample build-weights.json not found: appraisals run against no builds');

const texts = Object.values(itemTexts);
let i = 0;
const next = () => texts[i++ % texts.length];
const activeBuild = builds[0] ?? null;
const savedWeapon = texts.map((t) => parseItemText(t)).find((it): it is ParsedItem => !!it?.weaponStats) ?? null;

describe(`fixture set (${texts.length} items, ${builds.length} builds)`, () => {
  bench('parse', () => {
    parseItemText(next());
  });

  bench('parse + appraise', () => {
    const item = parseItemText(next());
    if (item) appraiseItem(item, builds, economy);
  });

  bench('parse + appraise + filter rows', () => {
    const item = parseItemText(next());
    if (!item) return;
    const a = appraiseItem(item, builds, economy);
    if (a.best && !a.economy) rareStatFiltersFor(a.best, item);
  });

  // What the card computes for one item: the appraisal, then the panels in the order the card asks for them.
  bench('parse + appraise + filter rows + every panel', () => {
    const item = parseItemText(next());
    if (!item) return;
    const a = appraiseItem(item, builds, economy);
    const waystone = checkWaystone(item, activeBuild);
    const advice = waystone || a.economy ? null : findBaseAdvice(item, economy, builds);
    if (!waystone && !advice) {
      if (a.best && !a.economy) rareStatFiltersFor(a.best, item);
      resistanceChips(sumResistances(item));
      if (!a.economy) magicBaseGrade(rateCraftPotential(item, a.best));
    }
    if (!waystone) weaponLine(item, savedWeapon);
    inspectAnoints(item, anoints, economy, activeBuild);
  });
});
