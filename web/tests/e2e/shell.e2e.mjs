// The page shell on the built page with the stand-in: start-up and restart, hints, the header line,
// feed failures, window keys and buttons, and screenshots of the frame.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import {
  contextRunner,
  emit,
  ensureBuilt,
  launch,
  openStandin,
  outDir,
  reload,
  runCases,
  serve,
  standinCalls,
  stored,
  until,
  untilStored,
} from './harness.mjs';
import { projectVersion } from '../../tools/project-version.mjs';

const documents = {
  build_weights: {
    builds: [
      { key: 'witch/blood-mage', slug: 'blood-mage', class_slug: 'witch', class_name: 'Witch', title: 'Blood Mage', top_score: 80 },
      { key: 'ranger/lightning-arrow', slug: 'lightning-arrow', class_slug: 'ranger', class_name: 'Ranger', title: 'Lightning Arrow', top_score: 91 },
    ],
  },
  economy: { meta: { divine_ex: 201.6, chaos_ex: 7, league: 'Standard' } },
  anoints: { anoints: [], emotions: [] },
};

ensureBuilt();
const server = await serve();
const browser = await launch();

function open(context, config = {}, { clock = false } = {}) {
  return openStandin(context, pageErrors, server.url, {
    clock,
    init: (cfg) => {
      window.__TARVIK_STANDIN_CONFIG__ = cfg;
    },
    arg: { documents, ...config },
  });
}

const calls = (page) => page.evaluate(() => window.__TARVIK_STANDIN__.calls.filter((c) => !c.cmd.startsWith('plugin:')));
const text = (page, testId) => page.getByTestId(testId).innerText();
const rootFont = (page) => page.evaluate(() => getComputedStyle(document.documentElement).fontSize);
const priceLine = async (page) => /^1 Div ≈ 202 Ex · poe\.ninja$/.test((await text(page, 'footer-line')).trim());

const { pageErrors, withContext } = contextRunner(browser);

const failed = await runCases('page shell', [
  [
    'a first start with empty storage takes the defaults, then the first build of the sorted list',
    () =>
      withContext(async (context) => {
        const page = await open(context, { feedsDelayMs: 1500 });
        assert.match(await text(page, 'footer-line'), /Loading live Tarvik & poe\.ninja feeds\.\.\./);
        assert.equal(await rootFont(page), '18.4px');
        assert.equal(await text(page, 'ui-scale'), '115%');
        assert.equal(await stored(page, 'tarvik_ui_scale_v1'), '115');
        assert.equal(await stored(page, 'tarvik_active_build'), 'druid/frost-wolf');
        assert.equal(await stored(page, 'tarvik_active_stage'), '60');
        assert.equal(await text(page, 'header-line'), `PoE2 1.0 · 27 Builds · v${projectVersion()}`);
        assert.equal(await page.locator('nav[aria-label="Companion sections"] [aria-current="page"]').innerText(), 'Appraise');
        assert.deepEqual((await calls(page))[0], { cmd: 'load_tarvik_feeds', args: { forceRefresh: false } });

        await until(() => priceLine(page), 'the price line');
        assert.equal(await text(page, 'header-line'), `PoE2 1.0 · 2 Builds · v${projectVersion()}`);
        await untilStored(page, 'tarvik_active_build', 'ranger/lightning-arrow');
        assert.equal(await page.getByTestId('pin').getAttribute('aria-pressed'), 'false');
      }),
  ],
  [
    'a restart restores the text size and the pin, and re-sends the pin before loading the feeds',
    () =>
      withContext(async (context) => {
        const page = await open(context);
        await page.getByRole('button', { name: 'Larger text' }).click();
        await page.getByTestId('pin').click();
        assert.equal(await text(page, 'ui-scale'), '130%');
        assert.equal(await page.getByTestId('pin').getAttribute('title'), 'Pinned on top — click to let window go behind other apps');

        await reload(page);
        assert.equal(await rootFont(page), '20.8px');
        assert.equal(await text(page, 'ui-scale'), '130%');
        assert.equal(await page.getByTestId('pin').getAttribute('aria-pressed'), 'true');
        const sent = (await calls(page)).map((c) => c.cmd);
        assert.deepEqual(sent.slice(0, 2), ['set_always_on_top', 'load_tarvik_feeds']);
        assert.deepEqual((await calls(page))[0].args, { pinned: true });
      }),
  ],
  [
    'a stored size that is not a step gives 115; a broken history text stops the restore before F5 and the pin',
    () =>
      withContext(async (context) => {
        const page = await open(context);
        await page.evaluate(() => {
          localStorage.setItem('tarvik_ui_scale_v1', '120');
          localStorage.setItem('tarvik_active_stage', '50');
          localStorage.setItem('tarvik_appraisal_history_v1', '[{broken');
          localStorage.setItem('tarvik_f5_hideout_v1', '1');
          localStorage.setItem('tarvik_always_on_top_v1', '1');
        });
        await reload(page);
        assert.equal(await text(page, 'ui-scale'), '115%');
        assert.equal(await stored(page, 'tarvik_active_stage'), '60');
        assert.equal(await page.getByTestId('pin').getAttribute('aria-pressed'), 'false');
        const sent = (await calls(page)).map((c) => c.cmd);
        assert.ok(!sent.includes('set_hideout_hotkey') && !sent.includes('set_always_on_top'), sent.join(','));
      }),
  ],
  [
    'storage that throws on every read and write still gives a working page with the defaults',
    () =>
      withContext(async (context) => {
        await context.addInitScript(() => {
          const fail = () => {
            throw new DOMException('The operation is insecure.', 'SecurityError');
          };
          Storage.prototype.getItem = fail;
          Storage.prototype.setItem = fail;
        });
        const page = await open(context);
        await until(() => priceLine(page), 'the price line');
        assert.equal(await text(page, 'header-line'), `PoE2 1.0 · 2 Builds · v${projectVersion()}`);
        assert.equal(await text(page, 'ui-scale'), '115%');
        await page.getByRole('button', { name: 'Larger text' }).click();
        assert.equal(await text(page, 'ui-scale'), '130%');
        assert.equal(await rootFont(page), '20.8px');
        await page.getByTestId('pin').click();
        assert.equal(await page.getByTestId('pin').getAttribute('aria-pressed'), 'true');
      }),
  ],
  [
    'the text-size buttons stop at 100 and 145; Ctrl+= and Ctrl+0 change the size',
    () =>
      withContext(async (context) => {
        const page = await open(context);
        const smaller = page.getByRole('button', { name: 'Smaller text' });
        const larger = page.getByRole('button', { name: 'Larger text' });
        await smaller.click();
        assert.equal(await smaller.isDisabled(), true);
        assert.equal(await rootFont(page), '16px');
        await page.keyboard.press('Control+=');
        await page.keyboard.press('Control+=');
        await page.keyboard.press('Control+=');
        await page.keyboard.press('Control+=');
        assert.equal(await text(page, 'ui-scale'), '145%');
        assert.equal(await larger.isDisabled(), true);
        assert.equal(await rootFont(page), '23.2px');
        await page.keyboard.press('Control+0');
        assert.equal(await text(page, 'ui-scale'), '115%');
      }),
  ],
  [
    'a second hint 3 s after the first replaces it and stays 4.5 s from its own arrival',
    () =>
      withContext(async (context) => {
        const page = await open(context, {}, { clock: true });
        await emit(page, 'appraise-hint', 'Hover an item in PoE2 first, then press Ctrl+D.');
        assert.equal(await text(page, 'hint-text'), 'Hover an item in PoE2 first, then press Ctrl+D.');
        await page.clock.runFor(3000);
        await emit(page, 'appraise-hint', 'Second hint');
        assert.equal(await text(page, 'hint-text'), 'Second hint');
        await page.clock.runFor(4000);
        assert.equal(await text(page, 'hint-text'), 'Second hint');
        await page.clock.runFor(600);
        assert.equal(await page.getByTestId('hint').count(), 0);

        await emit(page, 'appraise-hint', 'Third');
        await page.getByRole('button', { name: 'Dismiss' }).click();
        assert.equal(await page.getByTestId('hint').count(), 0);
      }),
  ],
  [
    'the header line after "zone-changed", before any build list arrived',
    () =>
      withContext(async (context) => {
        const page = await open(context, { feedsDelayMs: 600000 });
        await emit(page, 'zone-changed', { zone: 'Clearfell', area_level: 2, log_path: '' });
        assert.equal(await text(page, 'header-line'), 'Clearfell · Lv 2 · 27 Builds');
        await emit(page, 'zone-changed', { zone: 'Clearfell', area_level: null, log_path: '/x/Client.txt' });
        assert.equal(await text(page, 'header-line'), 'Clearfell · 27 Builds');
        await emit(page, 'zone-changed', 'not a zone record');
        assert.equal(await text(page, 'header-line'), 'Clearfell · 27 Builds');
      }),
  ],
  [
    'a failed refresh after a good load shows the error box and keeps the documents',
    () =>
      withContext(async (context) => {
        const page = await open(context);
        await until(() => priceLine(page), 'the price line');
        await page.evaluate(() => {
          window.__TARVIK_STANDIN__.config.feedsError = 'Failed to download economy-live.json: 503 Service Unavailable';
        });
        await page.getByTestId('refresh').click();
        await until(() => page.getByTestId('feeds-error').count(), 'the error box');
        assert.match(await text(page, 'feeds-error'), /Failed to download economy-live\.json: 503 Service Unavailable/);
        await until(() => priceLine(page), 'the price line after the failure');
        assert.equal(await text(page, 'header-line'), `PoE2 1.0 · 2 Builds · v${projectVersion()}`);

        // The tray's "refresh" clears the box with the next good load.
        await page.evaluate(() => {
          window.__TARVIK_STANDIN__.config.feedsError = null;
        });
        await emit(page, 'refresh-feeds');
        await until(async () => (await page.getByTestId('feeds-error').count()) === 0, 'the error box to go');
        const last = (await calls(page)).filter((c) => c.cmd === 'load_tarvik_feeds').at(-1);
        assert.deepEqual(last.args, { forceRefresh: true });
      }),
  ],
  [
    'Escape hides the window even from a text field; the window buttons send their commands',
    () =>
      withContext(async (context) => {
        const page = await open(context);
        await page.evaluate(() => {
          const input = document.createElement('input');
          input.id = 'probe';
          document.querySelector('main').append(input);
        });
        await page.focus('#probe');
        await page.keyboard.press('Escape');
        await until(() => page.evaluate(() => window.__TARVIK_STANDIN__.hidden), 'hide_overlay');
        await page.getByTestId('minimize').click();
        await page.getByTestId('close').click();
        const sent = (await calls(page)).map((c) => c.cmd);
        assert.deepEqual(
          sent.filter((c) => c.endsWith('_overlay')),
          ['hide_overlay', 'minimize_overlay', 'hide_overlay'],
        );
        assert.equal(await page.getByTestId('close').getAttribute('title'), 'Hide to system tray (Esc · reopen with Ctrl+D or Alt+F)');
      }),
  ],
  [
    'the tabs and the view events switch the view; a drag starts only from the header outside buttons',
    () =>
      withContext(async (context) => {
        const page = await open(context);
        const main = page.getByTestId('main');
        await page.getByRole('button', { name: 'Co-Pilot', exact: true }).click();
        assert.equal(await main.getAttribute('data-view'), 'sync');
        await emit(page, 'open-dump-bar');
        assert.equal(await main.getAttribute('data-view'), 'dump');
        assert.equal(await page.locator('[aria-current="page"]').innerText(), 'Stash Sweep');
        await emit(page, 'open-appraiser');
        assert.equal(await main.getAttribute('data-view'), 'appraise');

        const drags = () => standinCalls(page, 'plugin:window|start_dragging').then((c) => c.length);
        await page.getByRole('button', { name: 'Shop', exact: true }).click();
        assert.equal(await drags(), 0);
        await page.getByRole('heading', { name: 'TARVIK COMPANION' }).click();
        assert.equal(await drags(), 1);
      }),
  ],
  [
    'in a short window at a large text size the footer scrolls with the view and the view keeps most of the height',
    () =>
      withContext(async (context) => {
        const page = await open(context);
        await until(() => priceLine(page), 'the price line');
        const layout = () =>
          page.evaluate(() => {
            const scroll = document.querySelector('[data-testid="scroll"]');
            const footer = document.querySelector('footer');
            const panel = scroll.parentElement;
            return {
              inScroll: scroll.contains(footer),
              share: scroll.clientHeight / panel.clientHeight,
              scrolledToFooter: (() => {
                scroll.scrollTo({ top: scroll.scrollHeight });
                const f = footer.getBoundingClientRect();
                return f.top >= 0 && f.bottom <= window.innerHeight;
              })(),
            };
          });
        for (const [width, height, scale, inScroll] of [
          [700, 880, 145, false],
          [540, 440, 100, false],
          [540, 440, 145, true],
        ]) {
          await page.setViewportSize({ width, height });
          await page.evaluate((s) => {
            localStorage.setItem('tarvik_ui_scale_v1', String(s));
          }, scale);
          await reload(page);
          await until(() => priceLine(page), 'the price line');
          const got = await layout();
          const at = `${width} x ${height} at ${scale} %`;
          assert.equal(got.inScroll, inScroll, `footer in the scrolling area at ${at}`);
          assert.ok(got.share > 0.55, `the scrolling area's share of the panel at ${at}: ${got.share}`);
          assert.ok(got.scrolledToFooter, `the footer can be scrolled to at ${at}`);
        }
      }),
  ],
  [
    'screenshots of the frame at 115 %',
    () =>
      withContext(async (context) => {
        mkdirSync(outDir, { recursive: true });
        const page = await open(context);
        await until(() => priceLine(page), 'the price line');
        await page.evaluate(() => document.fonts.ready);
        await page.screenshot({ path: join(outDir, 'frame-115.png') });
        await emit(page, 'zone-changed', { zone: 'The Grelwood', area_level: 7, log_path: '' });
        await emit(page, 'appraise-hint', 'Copied text was not a PoE2 item — hover an item in-game and press Ctrl+D again.');
        await page.evaluate(() => {
          window.__TARVIK_STANDIN__.config.feedsError = 'Failed to download economy-live.json: 503 Service Unavailable';
          window.__TARVIK_STANDIN__.config.update = { version: '0.3.4', currentVersion: '0.3.3' };
        });
        await page.getByTestId('refresh').click();
        await page.getByRole('button', { name: 'Updates' }).click();
        await until(() => page.getByTestId('feeds-error').count(), 'the error box');
        await until(() => page.getByTestId('update-banner').count(), 'the update banner');
        await page.getByTestId('pin').click();
        await page.screenshot({ path: join(outDir, 'frame-115-banners.png') });
      }),
  ],
]);

await browser.close();
await server.close();
process.exit(failed ? 1 : 0);
