// The page's part of an appraisal, timed in whatever engine loads this bundle: tools/bench-items loads it
// into the program's real web view and into node. Cold: the first items this code ever handles; warm:
// after many rounds of the whole fixture set.
import { itemTexts } from '../src/lib/item/__fixtures__';
import { appraiseItem } from '../src/lib/item/appraise';
import { parseItemText } from '../src/lib/item/parser';
import { takeFeeds } from '../src/lib/feeds';

const files = import.meta.glob('../../scripts/dev_sites/site/poe2/data/*.json', { eager: true, import: 'default' }) as Record<string, unknown>;
const doc = (name: string) => Object.entries(files).find(([path]) => path.endsWith(`/${name}`))?.[1];

export interface ItemTimes {
  items: number;
  builds: number;
  /** Milliseconds per item, each of the first `coldItems` distinct items handled once. */
  coldMs: number;
  /** Of which the parse. */
  coldParseMs: number;
  /** Each cold item's milliseconds, in order. */
  coldEachMs: number[];
  coldItems: number;
  /** Milliseconds per item once warm. */
  warmMs: number;
}

function appraiseText(text: string, feeds: ReturnType<typeof takeFeeds>): void {
  const item = parseItemText(text);
  if (item) appraiseItem(item, feeds.builds, feeds.economy);
}

export function run(coldItems = 20, warmRounds = 50): ItemTimes {
  const feeds = takeFeeds({
    build_weights: doc('build-weights.json'),
    economy: doc('economy-live.json'),
    anoints: doc('anoints.json'),
  });
  const texts = Object.values(itemTexts);
  const cold = texts.slice(0, coldItems);
  let parseMs = 0;
  const coldEachMs: number[] = [];
  let t = performance.now();
  for (const text of cold) {
    const p = performance.now();
    const item = parseItemText(text);
    parseMs += performance.now() - p;
    if (item) appraiseItem(item, feeds.builds, feeds.economy);
    coldEachMs.push(performance.now() - p);
  }
  const coldMs = (performance.now() - t) / cold.length;
  for (let r = 0; r < 5; r++) for (const text of texts) appraiseText(text, feeds);
  t = performance.now();
  for (let r = 0; r < warmRounds; r++) for (const text of texts) appraiseText(text, feeds);
  const warmMs = (performance.now() - t) / (warmRounds * texts.length);
  return {
    items: texts.length,
    builds: feeds.builds.length,
    coldMs,
    coldParseMs: parseMs / cold.length,
    coldEachMs,
    coldItems: cold.length,
    warmMs,
  };
}
