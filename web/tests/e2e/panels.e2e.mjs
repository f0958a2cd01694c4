// The card's panels on the built page with the stand-in and the sample site's documents: a waystone,
// a chance base, a magic craft base, a rare ring, a weapon against the saved one, an anointed amulet and
// an emotion; screenshots of each at 100 % and 145 % text size and in the smallest window.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  contextRunner,
  emit,
  ensureBuilt,
  launch,
  nextFrame,
  openStandin,
  outDir,
  runCases,
  serve,
  settled,
  standinCalls,
  until,
  untilStored,
  webDir,
} from './harness.mjs';

const fixture = (name) => readFileSync(join(webDir, 'src/lib/item/__fixtures__', `${name}.txt`), 'utf8');
// The empty state's waystone example (Dread Path, tier 15, leech, weakness and chaos lines).
const tryWaystone = async (page) => {
  await page.getByRole('button', { name: /Try T15 Map/ }).click();
  await page.getByTestId('result-card').waitFor();
};

ensureBuilt();
mkdirSync(outDir, { recursive: true });
const server = await serve();
const browser = await launch();
const { pageErrors, withContext } = contextRunner(browser);

const SIZES = [
  ['100', 700, 880],
  ['145', 700, 880],
  ['100-small', 540, 440],
  ['145-small', 540, 440],
];

/** A page with the sample documents, the given active build and text size, the feeds loaded. */
async function open(context, { build, scale = '100', width = 700, height = 880, weapon = null }) {
  const page = await openStandin(context, pageErrors, server.url, {
    size: { width, height },
    init: ([b, s, w]) => {
      localStorage.setItem('tarvik_active_build', b);
      localStorage.setItem('tarvik_ui_scale_v1', s);
      if (w) localStorage.setItem('tarvik_equipped_weapon', w);
      window.__TARVIK_STANDIN_CONFIG__ = { feedsDelayMs: 0 };
    },
    arg: [build, scale, weapon],
  });
  await until(() => page.evaluate(() => /1 Div/.test(document.body.innerText)), 'the feeds');
  await page.evaluate(() => document.fonts.ready);
  return page;
}

const appraise = async (page, text) => {
  await emit(page, 'appraise-item', text);
  await page.getByTestId('result-card').waitFor();
};
const shown = (page, id) => page.getByTestId(id).count();
const texts = (page, id) => page.getByTestId(id).allInnerTexts();
const queries = async (page) => (await standinCalls(page, 'query_trade2')).length;

/** Screenshots of the appraisal at every size, each in a fresh context: the card and what follows it
 *  in the default window; in the smallest window what the player sees once the panel is scrolled to. */
async function shots(name, options, prepare, focus) {
  for (const [label, width, height] of SIZES) {
    const scale = label.startsWith('145') ? '145' : '100';
    const context = await browser.newContext();
    try {
      const page = await open(context, { ...options, scale, width, height });
      await prepare(page);
      await settled(page);
      const file = join(outDir, `panel-${name}-${label}.png`);
      if (width === 540) {
        await page.getByTestId(focus).evaluate((el) => el.scrollIntoView({ block: 'start' }));
        await page.screenshot({ path: file });
      } else {
        await page.getByTestId('appraisal').screenshot({ path: file });
      }
      await assertNothingCut(page);
    } finally {
      await context.close();
    }
  }
}

/** No text of the panels runs out of its box to the right. */
async function assertNothingCut(page) {
  const over = await page.evaluate(() => {
    const out = [];
    for (const el of document.querySelectorAll('[data-testid="appraisal"] *')) {
      if (el.children.length === 0 && el.scrollWidth > el.clientWidth + 1 && getComputedStyle(el).overflowX === 'hidden') {
        out.push(el.textContent);
      }
    }
    const doc = document.scrollingElement;
    if (doc.scrollWidth > doc.clientWidth + 1) out.push(`page ${doc.scrollWidth} > ${doc.clientWidth}`);
    return out;
  });
  assert.deepEqual(over, [], 'texts cut');
}

const failed = await runCases('card panels', [
  [
    'a waystone against a build that fears leech: brick first, the chips, no gear panels, no query',
    () =>
      withContext(async (context) => {
        const page = await open(context, { build: 'warrior/earthquake-titan' });
        await tryWaystone(page);
        const card = await page.getByTestId('result-card').innerText();
        assert.match(card, /WAYSTONE · BRICK/);
        assert.deepEqual(await texts(page, 'waystone-chips'), ['Tier 15\n+145% Waystone\n+55% Rarity\n+22% Pack Size\n2 Revives']);
        const flags = await texts(page, 'waystone-flag');
        assert.equal(flags.length, 3);
        assert.match(flags[0], /Monsters Cannot Be Leeched From[\s\S]*BRICK · BUILD/i);
        for (const id of ['weapon-line', 'resistance-chips', 'craft-potential', 'base-advice-panel']) assert.equal(await shown(page, id), 0, id);
        await nextFrame(page);
        assert.equal(await queries(page), 0);
        await shots('waystone', { build: 'warrior/earthquake-titan' }, tryWaystone, 'waystone-panel');
      }),
  ],
  [
    'a clean waystone names the build in the green box',
    () =>
      withContext(async (context) => {
        const page = await open(context, { build: 'ranger/deadeye' });
        const calm = fixture('waystone-t15')
          .replace('Monsters deal 31% of Damage as Extra Fire\n', '')
          .replace('Players are Cursed with Temporal Chains\n', '');
        await appraise(page, calm);
        assert.match(await page.getByTestId('waystone-clean').innerText(), /Zero brick or danger mods detected for Lightning Arrow Deadeye — safe to run!/);
        assert.match(await page.getByTestId('result-card').innerText(), /WAYSTONE · SAFE/);
      }),
  ],
  [
    'a normal chance base: the jackpot target, its trade link, the builds crafting on it, no query',
    () =>
      withContext(async (context) => {
        const page = await open(context, { build: 'ranger/deadeye' });
        await appraise(page, fixture('normal-belt-chance'));
        assert.match(await page.getByTestId('result-card').innerText(), /CHANCE ORB BASE → Headhunter/);
        assert.match(await page.getByTestId('chance-target-line').innerText(), /^Headhunter · ~54\.8 Div \(12,400 Ex\)$/);
        assert.ok((await shown(page, 'craft-build')) >= 1);
        await page.getByTestId('base-trade').click();
        const opened = (await standinCalls(page, 'plugin:opener|open_url')).map((c) => c.args.url);
        assert.equal(opened.length, 1);
        const q = JSON.parse(decodeURIComponent(opened[0].split('?q=')[1]));
        assert.deepEqual(q.query.filters.misc_filters, { filters: { ilvl: { min: 84 } } });
        assert.equal(await queries(page), 0);
        await shots('chance-base', { build: 'ranger/deadeye' }, (p) => appraise(p, fixture('normal-belt-chance')), 'base-advice-panel');
      }),
  ],
  [
    'a magic crafting base used by many builds, and a magic base with high potential',
    () =>
      withContext(async (context) => {
        const page = await open(context, { build: 'ranger/deadeye' });
        await appraise(page, fixture('magic-ring-craft'));
        assert.match(await page.getByTestId('result-card').innerText(), /ILVL 82 ENDGAME CRAFTING BASE/);
        assert.equal(await shown(page, 'craft-build'), 6);
        await shots('craft-base', { build: 'ranger/deadeye' }, (p) => appraise(p, fixture('magic-ring-craft')), 'base-advice-panel');
        const starter = fixture('magic-ring-craft').replace('Item Level: 82', 'Item Level: 79');
        await appraise(page, starter);
        assert.match(await page.getByTestId('craft-label').innerText(), /🔥 HIGH CRAFT POTENTIAL/i);
        assert.equal(await page.getByTestId('grade-letter').innerText(), 'A');
        assert.equal(await page.getByTestId('grade-estimate').innerText(), 'Regal / Essence');
        assert.match(await page.getByTestId('grade-box').getAttribute('title'), /76\/100\) — Endgame Craft Base/);
        await shots('magic-potential', { build: 'ranger/deadeye' }, (p) => appraise(p, starter), 'craft-potential');
      }),
  ],
  [
    'a rare ring: resistance chips, craft potential and the summed row',
    () =>
      withContext(async (context) => {
        const page = await open(context, { build: 'ranger/deadeye' });
        await appraise(page, fixture('rare-ring-advanced'));
        assert.deepEqual(await texts(page, 'resistance-chips'), ['Total Ele Res: +66%\nChaos Res: +23%\nLife: +96']);
        assert.equal(await shown(page, 'craft-potential'), 1);
        assert.match(await page.getByTestId('appraisal').innerText(), /\+66% Total Elemental Resistance \(Summed\)/);
        await shots('rare-ring', { build: 'ranger/deadeye' }, (p) => appraise(p, fixture('rare-ring-advanced')), 'resistance-chips');
      }),
  ],
  [
    'a weapon: save it, see the badge, compare another, clear',
    () =>
      withContext(async (context) => {
        const page = await open(context, { build: 'ranger/deadeye' });
        const bow = fixture('rare-bow-advanced');
        await appraise(page, bow);
        assert.equal(await page.getByTestId('weapon-save').innerText(), 'Save as My Weapon');
        assert.equal(await shown(page, 'weapon-change'), 0);
        await page.getByTestId('weapon-save').click();
        await page.getByTestId('weapon-saved').waitFor();
        await untilStored(page, 'tarvik_equipped_weapon', bow.trim());
        await appraise(page, fixture('weapon-bow-saved'));
        assert.match(await page.getByTestId('weapon-change').innerText(), /^-\d+\.\d% Downgrade$/);
        assert.equal(await page.getByTestId('weapon-save').innerText(), 'Replace My Weapon');
        await shots('weapon', { build: 'ranger/deadeye', weapon: bow.trim() }, (p) => appraise(p, fixture('weapon-bow-saved')), 'weapon-line');
        await appraise(page, bow);
        await page.getByTestId('weapon-clear').click();
        assert.equal(await page.getByTestId('weapon-save').innerText(), 'Save as My Weapon');
        await untilStored(page, 'tarvik_equipped_weapon', null);
        // The hotkey's event saves without changing the card's item.
        await emit(page, 'save-equipped-weapon', bow);
        await page.getByTestId('weapon-saved').waitFor();
      }),
  ],
  [
    'an anointed amulet: matches the build that wants it; another build sees its own',
    () =>
      withContext(async (context) => {
        const page = await open(context, { build: 'ranger/ice-shot-deadeye' });
        await appraise(page, fixture('rare-amulet-anointed'));
        const section = await page.getByTestId('anoint-inspector').innerText();
        assert.match(section, /Amulet Anoint Inspector/);
        assert.match(section, /Matches Your Build BiS ✓/);
        assert.match(section, /Allocates Heavy Frost/);
        assert.equal(await shown(page, 'anoint-emotion'), 3);
        await shots('anoint-match', { build: 'ranger/ice-shot-deadeye' }, (p) => appraise(p, fixture('rare-amulet-anointed')), 'anoint-inspector');
        await shots('anoint-other', { build: 'witch/minion-army-infernalist' }, (p) => appraise(p, fixture('rare-amulet-anointed')), 'anoint-inspector');
      }),
  ],
  [
    'an emotion lists the anoints that use it',
    () =>
      withContext(async (context) => {
        const page = await open(context, { build: 'ranger/deadeye' });
        await appraise(page, fixture('emotion-distilled-ire'));
        assert.match(await page.getByTestId('anoint-inspector').innerText(), /Top Patch 1\.0 Anoints Using Distilled Ire/);
        assert.equal(await shown(page, 'emotion-anoint'), 4);
        await shots('emotion', { build: 'ranger/deadeye' }, (p) => appraise(p, fixture('emotion-distilled-ire')), 'anoint-inspector');
      }),
  ],
]);

await browser.close();
await server.close();
process.exit(failed ? 1 : 0);
