// The co-pilot and the stash sweep on the built page with the stand-in: the picker, the sync, the zone and
// its bonus banner, the checklist, the sweep's copies; screenshots at 100 % and 145 % and in the smallest
// window.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { contextRunner, emit, ensureBuilt, launch, openStandin, outDir, runCases, serve, standinCalls, until } from './harness.mjs';

const build = (key, class_name, title, top_score, top_ascendancy) => {
  const [class_slug, slug] = key.split('/');
  return { key, slug, class_slug, class_name, title, top_score, top_ascendancy };
};
const documents = {
  build_weights: {
    builds: [
      build('witch/blood-mage', 'Witch', 'Blood Mage Chronomancer', 80.25, 'Chronomancer'),
      build('ranger/lightning-arrow', 'Ranger', 'Lightning Arrow Deadeye', 91, 'Deadeye'),
      build('witch/bone-army', 'Witch', 'Bone Army Infernalist', 77, 'Infernalist'),
      build('druid/frost-wolf', 'Druid', 'Frost Wolf Shaman', 86.4, 'Shaman'),
    ],
  },
  economy: { meta: { divine_ex: 201.6, chaos_ex: 7, league: 'Standard' } },
  anoints: { anoints: [], emotions: [] },
};
const JACKPOT = String.raw`"\+[2-7] to level of|\+[3-9]\d to spirit|(2[5-9]|3[0-5])% increased move|(2\d|[3-9]\d)% increased rarity|\+(1[1-9]|[2-9]\d)% to all elemental|charm slot"`;

ensureBuilt();
mkdirSync(outDir, { recursive: true });
const server = await serve();
const browser = await launch();
const { pageErrors, withContext } = contextRunner(browser);

async function open(context, { width = 700, height = 880, scale = 100, docs = documents } = {}) {
  const page = await openStandin(context, pageErrors, server.url, {
    size: { width, height },
    init: ([cfg, s]) => {
      window.__TARVIK_STANDIN_CONFIG__ = cfg;
      localStorage.setItem('tarvik_ui_scale_v1', String(s));
    },
    arg: [{ documents: docs }, scale],
  });
  await until(async () => (await standinCalls(page, 'load_tarvik_feeds')).length > 0, 'the feeds');
  await page.evaluate(() => document.fonts.ready);
  return page;
}

const tab = (page, name) => page.getByRole('button', { name, exact: true }).click();

/** Fails when a text inside `selector` is wider than its box (cut off) at this size. */
async function assertNothingCut(page, selector) {
  const cut = await page.evaluate((sel) => {
    const out = [];
    for (const el of document.querySelectorAll(`${sel} *`)) {
      if (el.children.length > 0 || !el.textContent?.trim()) continue;
      if (el.scrollWidth > el.clientWidth + 1 && getComputedStyle(el).overflowX !== 'auto') out.push(el.textContent.trim());
    }
    return out;
  }, selector);
  assert.deepEqual(cut, []);
}

const sizes = [
  { name: '100', scale: 100 },
  { name: '145', scale: 145 },
  { name: 'small-145', scale: 145, width: 540, height: 440 },
];

const failed = await runCases('co-pilot', [
  [
    'the picker filters by class chip and search text and a row becomes the chosen build',
    () =>
      withContext(async (context) => {
        const page = await open(context);
        await tab(page, 'Co-Pilot');
        await page.getByTestId('build-card').click();
        const rows = () => page.getByTestId('picker-row').allInnerTexts();
        await until(async () => (await rows()).length === 4, 'four rows');
        assert.match((await rows())[0], /#1[\s\S]*Lightning Arrow Deadeye[\s\S]*91\.0/);
        await page.getByRole('button', { name: 'Witch (2)' }).click();
        assert.equal((await rows()).length, 2);
        await page.getByPlaceholder('Search builds, classes, ascendancies...').fill('  infernal');
        assert.deepEqual(
          (await rows()).map((r) => r.includes('Bone Army')),
          [true],
        );
        await page.getByPlaceholder('Search builds, classes, ascendancies...').fill('nothing here ');
        assert.equal(await page.getByTestId('picker-list').innerText(), 'No builds match "nothing here "');
        await page.getByRole('button', { name: 'Witch (2)' }).click();
        await page.getByPlaceholder('Search builds, classes, ascendancies...').fill('frost');
        await page.getByTestId('picker-row').click();
        assert.equal(await page.getByTestId('build-picker').count(), 0);
        assert.match(await page.getByTestId('build-card').innerText(), /#2[\s\S]*Frost Wolf Shaman[\s\S]*Druid · Shaman[\s\S]*86\.4/);
      }),
  ],
  [
    'a build list with a repeated key still gives the whole picker; a pick says so and can go back to detection',
    () =>
      withContext(async (context) => {
        const repeated = structuredClone(documents);
        repeated.build_weights.builds.push(build('witch/blood-mage', 'Witch', 'Blood Mage Copy', 95, 'Chronomancer'));
        const page = await open(context, { docs: repeated });
        await tab(page, 'Co-Pilot');
        await page.getByTestId('build-card').click();
        await until(async () => (await page.getByTestId('picker-row').count()) === 4, 'four rows');
        assert.equal(await page.getByPlaceholder('Search builds, classes, ascendancies...').count(), 1);
        assert.deepEqual(await page.getByTestId('class-chips').getByRole('button').allInnerTexts(), ['All (4)', 'Druid (1)', 'Ranger (1)', 'Witch (2)']);
        assert.equal(await page.getByText('Blood Mage Copy').count(), 0, 'the first of equal keys is kept');
        await page.getByTestId('picker-row').filter({ hasText: 'Bone Army' }).click();
        assert.match(await page.getByTestId('build-choice').innerText(), /Your pick/);
        await page.getByTestId('use-detection').click();
        await until(() => page.getByTestId('detect-message').count(), 'the detection');
        assert.equal(await page.getByTestId('build-choice').count(), 0, 'nothing detected: neither a pick nor a detection');
      }),
  ],
  [
    'a sync link opens the co-pilot and shows the success box; the zone fills the banner and the checklist',
    () =>
      withContext(async (context) => {
        const page = await open(context);
        await emit(page, 'deep-link-sync', 'tarvik://sync?build=blood-mage&lvl=45');
        await until(() => page.getByTestId('sync-message').count(), 'the success box');
        assert.equal((await page.getByTestId('sync-message').innerText()).trim(), 'Synced Loot Filter + Lv 45 .build directly into PoE2!');
        assert.match(await page.getByTestId('build-card').innerText(), /Blood Mage Chronomancer/);

        assert.equal((await page.getByTestId('zone-line').innerText()).trim(), 'Watching PoE2 Client.txt — enter any zone to auto-track');
        await emit(page, 'zone-changed', { zone: 'The Halls of the Dead', area_level: 52, log_path: '/games/Client.txt' });
        assert.equal((await page.getByTestId('zone-line').innerText()).trim(), 'Detected Zone: The Halls of the Dead(Lv 52)');
        assert.deepEqual(
          (await page.getByTestId('zone-bonus-line').allInnerTexts()).map((t) => t.replace(/\s+/g, ' ').trim()),
          [
            "Act 4 Bonus Tawhoa's Test → +5 to Dexterity or +5% to Lightning Resistance ✓ Done",
            "Act 4 Bonus Tasalio's Test → +5 to Intelligence or +5% to Cold Resistance ✓ Done",
            "Act 4 Bonus Ngamahu's Test → +5 to Strength or +5% to Fire Resistance ✓ Done",
          ],
        );
        await page.getByTestId('zone-bonus-line').nth(1).getByRole('button', { name: '✓ Done' }).click();
        assert.equal(await page.getByTestId('zone-bonus-line').count(), 2);
        await page.getByTestId('checklist-toggle').click();
        assert.match(await page.getByTestId('checklist-toggle').innerText(), /\(1 \/ 29 Done\)[\s\S]*Hide ▴/);
        assert.equal(await page.getByTestId('checklist').getByRole('checkbox', { checked: true }).count(), 1);
        await tab(page, 'Appraise');
        assert.equal(await page.getByTestId('zone-bonus-line').count(), 2, 'the banner shows on every view');
        await emit(page, 'zone-changed', { zone: 'Clearfell Encampment', area_level: 15, log_path: '' });
        assert.equal(await page.getByTestId('zone-bonus-banner').count(), 0);
      }),
  ],
  [
    'the stash sweep copies the exact expression and marks only the card copied last',
    () =>
      withContext(async (context) => {
        const page = await open(context);
        await emit(page, 'open-dump-bar');
        assert.equal((await page.getByTestId('sweep-status').innerText()).trim(), 'Alt+F Hotkey');
        await page.getByTestId('sweep-card-jackpot').click();
        await until(() => page.evaluate(() => window.__TARVIK_STANDIN__.config.clipboard), 'the copy');
        assert.equal(await page.evaluate(() => window.__TARVIK_STANDIN__.config.clipboard), JACKPOT);
        assert.match(await page.getByTestId('sweep-card-jackpot').innerText(), /✓ Copied!/);
        await page.getByTestId('sweep-card-weapons').click();
        await until(async () => (await page.getByTestId('sweep-card-weapons').innerText()).includes('✓ Copied'), 'the second mark');
        assert.match(await page.getByTestId('sweep-card-jackpot').innerText(), /Copy Regex/);
        assert.deepEqual(await page.getByTestId('sweep-count').allInnerTexts(), ['153/250 chars', '19/250 chars']);
        assert.equal((await page.getByTestId('sweep-status').innerText()).trim(), '✓ Copied — Paste in Stash');
      }),
  ],
  ...sizes.map((size) => [
    `screenshots and no cut text at ${size.name}`,
    () =>
      withContext(async (context) => {
        const page = await open(context, size);
        await emit(page, 'zone-changed', { zone: 'Eye of Hinekora', area_level: 51, log_path: '/games/Client.txt' });
        await tab(page, 'Co-Pilot');
        await page.getByTestId('build-card').click();
        await page.getByTestId('auto-detect').click();
        await until(() => page.getByTestId('detect-message').count(), 'the detection message');
        await page.getByTestId('sync-button').click();
        await until(() => page.getByTestId('sync-message').count(), 'the success box');
        await page.getByTestId('build-card').scrollIntoViewIfNeeded();
        await page.screenshot({ path: join(outDir, `copilot-picker-${size.name}.png`) });
        await assertNothingCut(page, '[data-testid=copilot-view]');
        await assertNothingCut(page, '[data-testid=zone-bonus-banner]');
        await page.getByTestId('checklist-toggle').click();
        await page.getByTestId('checklist').getByRole('checkbox').first().check();
        await page.getByTestId('zone-section').scrollIntoViewIfNeeded();
        await page.screenshot({ path: join(outDir, `copilot-checklist-${size.name}.png`) });
        await assertNothingCut(page, '[data-testid=checklist]');
        await tab(page, 'Stash Sweep');
        await page.getByTestId('sweep-card-boots-belts').click();
        await page.screenshot({ path: join(outDir, `sweep-${size.name}.png`), fullPage: true });
        await assertNothingCut(page, '[data-testid=sweep-view]');
      }),
  ]),
]);

await browser.close();
await server.close();
process.exit(failed ? 1 : 0);
