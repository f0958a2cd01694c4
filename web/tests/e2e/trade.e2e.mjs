// Live Trade2 comparisons and the shop on the built page with the stand-in: a good rare's automatic
// query and its listings, the countdown banner with its re-run and Cancel, the shop's ranked best buys,
// and screenshots at 100 % and 145 % in the smallest window.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { contextRunner, emit, ensureBuilt, launch, openStandin, outDir, runCases, serve, standinCalls, until, webDir } from './harness.mjs';

const fixture = (name) => readFileSync(join(webDir, 'src/lib/item/__fixtures__', `${name}.txt`), 'utf8');
const RARE = fixture('rare-amulet-plain'); // grade A against the sample builds, four enabled rows

const refused = (secs) => ({
  total_matches: 0,
  query_id: '',
  trade_url: 'http://127.0.0.1:47802/trade2/search/poe2/x?q=1',
  min_ex: null,
  median_ex: null,
  max_ex: null,
  listings: [],
  rate_limited_secs: secs,
  error: `Cooling down ${secs}s to respect GGG Trade2 rate limits.`,
});

const failedSearch = (error) => ({ ...refused(1), rate_limited_secs: null, error });

/** Where the header and each banner sit, and how many lines the banners' texts take. */
const bannerBoxes = (page) =>
  page.evaluate(() => {
    const banner = (id) => {
      const el = document.querySelector(`[data-testid="${id}"]`);
      if (!el) return null;
      const r = el.getBoundingClientRect();
      const lines = Math.max(
        ...[...el.querySelectorAll('p')].map((p) => Math.round(p.getBoundingClientRect().height / parseFloat(getComputedStyle(p).lineHeight))),
      );
      return { id, top: r.top, bottom: r.bottom, lines };
    };
    return {
      headerBottom: document.querySelector('header').getBoundingClientRect().bottom,
      banners: ['update-banner', 'cooldown-banner', 'zone-bonus-banner'].map(banner),
      compact: document.querySelector('[data-testid="banners"]').getAttribute('data-compact') === 'true',
      viewport: window.innerHeight,
      scroll: document.querySelector('[data-testid="scroll"]').clientHeight,
    };
  });

ensureBuilt();
const server = await serve();
const browser = await launch();
const { pageErrors, withContext } = contextRunner(browser);

async function open(context, { config = {}, scale = null, size = { width: 700, height: 880 }, clock = false } = {}) {
  const page = await openStandin(context, pageErrors, server.url, {
    size,
    clock,
    init: ([cfg, s]) => {
      window.__TARVIK_STANDIN_CONFIG__ = cfg;
      if (s) localStorage.setItem('tarvik_ui_scale_v1', String(s));
    },
    arg: [config, scale],
  });
  await until(async () => (await page.getByTestId('footer-line').innerText()).startsWith('1 Div'), 'the documents');
  return page;
}

const tradeCalls = (page) => standinCalls(page, 'query_trade2');
const resultState = (page) =>
  page.evaluate(() => {
    const el = document.querySelector('[data-testid="trade-result"]');
    return el ? (el.getAttribute('data-state') ?? el.textContent) : null;
  });

/** A screenshot of the window, with the main area scrolled to each named part in turn (one file each). */
async function shot(page, name, parts = []) {
  mkdirSync(outDir, { recursive: true });
  await page.evaluate(() => document.fonts.ready);
  await page.screenshot({ path: join(outDir, `${name}.png`) });
  for (const id of parts) {
    await page
      .getByTestId(id)
      .first()
      .evaluate((el) => el.scrollIntoView({ block: 'start' }));
    await page.screenshot({ path: join(outDir, `${name}-${id}.png`) });
  }
}

const failed = await runCases('trade comparisons and shop', [
  [
    'a good rare queries Trade2 by itself and shows its cheapest listings',
    () =>
      withContext(async (context) => {
        const page = await open(context);
        await emit(page, 'appraise-item', RARE);
        await until(() => page.getByTestId('trade-total').count(), 'the listings');
        const [call] = await tradeCalls(page);
        assert.equal(call.args.league, 'Conquerors of Wraeclast');
        assert.equal(call.args.queryPayload.query.filters.type_filters.filters.rarity.option, 'rare');
        assert.equal(await page.getByTestId('trade-total').innerText(), '57 live');
        assert.equal(await page.getByTestId('trade-chips').locator('span').count(), 6);

        // Unticking a row and moving the floor keeps the tick off.
        const firstBox = page.getByTestId('filter-row').first().locator('input[type=checkbox]');
        await firstBox.uncheck();
        await page.getByTestId('floor-90').click();
        assert.equal(await firstBox.isChecked(), false);

        await page.getByTestId('open-trade').click();
        const opened = await standinCalls(page, 'plugin:opener|open_url');
        assert.equal(opened[0].args.url, 'http://127.0.0.1:47802/trade2/search/poe2/Conquerors%20of%20Wraeclast/standin1');
      }),
  ],
  [
    'a unique queries only on request, from its price panel, with its corruption choice',
    () =>
      withContext(async (context) => {
        const page = await open(context);
        await emit(page, 'appraise-item', fixture('unique-belt-headhunter'));
        await until(() => page.getByTestId('price-panel').count(), 'the price panel');
        assert.equal((await tradeCalls(page)).length, 0);
        await page.getByTestId('query-trade').click();
        await until(() => page.getByTestId('unique-comparison').count(), 'the unique comparison');
        await until(() => page.getByTestId('trade-total').count(), 'the listings');
        await page.getByTestId('chip-uncorrupted').click();
        await page.getByTestId('query-trade').click();
        await until(async () => (await tradeCalls(page)).length === 2, 'the second query');
        const [first, second] = await tradeCalls(page);
        assert.equal(first.args.queryPayload.query.name, 'Headhunter');
        assert.equal(first.args.queryPayload.query.filters, undefined);
        assert.deepEqual(second.args.queryPayload.query.filters.misc_filters, { filters: { corrupted: { option: 'false' } } });
      }),
  ],
  [
    'a refused search shows the countdown and re-runs when it ends',
    () =>
      withContext(async (context) => {
        const page = await open(context, { config: { tradeReplies: [refused(3)] } });
        await emit(page, 'appraise-item', RARE);
        await until(() => page.getByTestId('cooldown-banner').count(), 'the banner');
        assert.match(await page.getByTestId('cooldown-text').innerText(), /auto-searching in \ds…/);
        assert.equal(await page.getByTestId('cooldown-cancel').count(), 1);
        assert.match(await page.getByTestId('trade-result').innerText(), /^⏳ Queued · runs in [1-3] s$/);
        assert.match(await page.getByTestId('query-trade').innerText(), /^Queued · [1-3] s$/);
        await until(async () => (await tradeCalls(page)).length === 2, 'the re-run', 8000);
        await until(() => page.getByTestId('trade-total').count(), 'the listings');
        assert.equal(await page.getByTestId('cooldown-banner').count(), 0);
      }),
  ],
  [
    'Cancel drops the re-run; the countdown goes on',
    () =>
      withContext(async (context) => {
        const page = await open(context, { config: { tradeReplies: [refused(4)] } });
        await emit(page, 'appraise-item', RARE);
        await until(() => page.getByTestId('cooldown-cancel').count(), 'Cancel');
        await page.getByTestId('cooldown-cancel').click();
        assert.match(await page.getByTestId('cooldown-text').innerText(), /Ctrl\+D local grading stays instant!/);
        assert.equal(await resultState(page), null, 'nothing is queued any more');
        assert.equal(await page.getByTestId('query-trade').innerText(), 'Query Trade2 Here');
        await until(async () => (await page.getByTestId('cooldown-banner').count()) === 0, 'the end of the countdown', 8000);
        assert.equal((await tradeCalls(page)).length, 1);
        assert.equal(await resultState(page), null);
      }),
  ],
  [
    'a search the service refused shows its error, and nothing runs again by itself',
    () =>
      withContext(async (context) => {
        const error = 'Trade2 returned HTTP 400 Bad Request: {"error":{"code":2,"message":"Invalid query"}}';
        const page = await open(context, { config: { tradeReplies: [failedSearch(error)] }, clock: true });
        await emit(page, 'appraise-item', RARE);
        await until(async () => (await resultState(page)) === error, 'the error in the result area');
        assert.equal(await page.getByTestId('cooldown-banner').count(), 0);
        await page.clock.runFor(3000);
        assert.equal((await tradeCalls(page)).length, 1);
        assert.equal(await resultState(page), error);
      }),
  ],
  ...[
    [{ width: 700, height: 880 }, 100],
    [{ width: 700, height: 880 }, 145],
    [{ width: 540, height: 440 }, 100],
    [{ width: 540, height: 440 }, 145],
  ].map(([size, scale]) => [
    `after an appraisal the banners stay under the header in sight (${size.width} x ${size.height} at ${scale} %)`,
    () =>
      withContext(async (context) => {
        const page = await open(context, {
          scale,
          size,
          config: { tradeReplies: [refused(30)], update: { version: '0.3.4', currentVersion: '0.3.3' } },
        });
        await until(() => page.getByTestId('update-banner').count(), 'the update banner', 5000);
        await emit(page, 'zone-changed', { zone: 'The Halls of the Dead', area_level: 52, log_path: '' });
        await emit(page, 'appraise-item', RARE);
        await until(() => page.getByTestId('cooldown-banner').count(), 'the cooldown banner');
        await page.getByTestId('scroll').evaluate((m) => m.scrollBy(0, 300));
        const got = await bannerBoxes(page);
        const compact = size.height < 500;
        assert.equal(got.compact, compact, 'banners on one line each in the short window only');
        let above = got.headerBottom;
        for (const b of got.banners) {
          assert.ok(b, 'every banner is shown');
          assert.ok(b.top >= above - 1 && b.bottom <= got.viewport, `a banner in sight under the header: ${JSON.stringify(b)}`);
          if (compact) assert.equal(b.lines, 1, `${b.id} keeps to one line`);
          above = b.bottom;
        }
        await shot(page, `trade-banners-${size.width}x${size.height}-${scale}`);
        assert.ok(got.scroll > 0.25 * got.viewport, `the view keeps room: ${got.scroll} of ${got.viewport} px`);
        if (compact) assert.match(await page.getByTestId('zone-bonus-more').innerText(), /^\+2 more$/);
      }),
  ]),
  [
    'the shop ranks live listings with best buys; texts stay text',
    () =>
      withContext(async (context) => {
        const page = await open(context);
        await page.getByRole('button', { name: 'Shop', exact: true }).click();
        await until(() => page.getByTestId('shop-empty').count(), 'the empty box');
        await page.getByTestId('budget-5div').click();
        await page.getByTestId('max-level').fill('65.9');
        await page.getByTestId('find-best-buys').click();
        await until(() => page.getByTestId('listing-card').count(), 'the cards');
        const [call] = await tradeCalls(page);
        assert.deepEqual(call.args.queryPayload.query.filters.trade_filters, { filters: { price: { max: 5, option: 'divine' } } });
        assert.deepEqual(call.args.queryPayload.query.filters.req_filters, { filters: { lvl: { max: 65 } } });
        assert.ok((await page.getByTestId('best-buy-cell').count()) >= 1);
        assert.ok((await page.getByTestId('best-buy-mark').count()) >= 1);
        await page.getByTestId('copy-whisper').first().click();
        await until(() => page.getByText('✓ Whisper Copied').count(), 'the copied mark');
        assert.match(await page.evaluate(() => window.__TARVIK_STANDIN__.config.clipboard), /^@Seller/);

        await page.evaluate((name) => {
          window.__TARVIK_STANDIN__.config.tradeReplies.push({
            total_matches: 1,
            query_id: 'q',
            trade_url: '',
            min_ex: 3,
            median_ex: 3,
            max_ex: 3,
            rate_limited_secs: null,
            error: null,
            listings: [{ amount: 3, currency: 'exalted', price_ex: 3, name, type_line: 'Gold Ring', explicit_mods: ['<b>bold</b>'], account: '' }],
          });
        }, '<img src=x onerror=alert(1)>');
        await page.getByTestId('find-best-buys').click();
        await until(async () => (await page.getByTestId('listing-card').count()) === 1, 'the one card');
        assert.match(await page.getByTestId('listing-name').innerText(), /<img src=x onerror=alert\(1\)> · Gold Ring/);
        assert.equal(await page.locator('[data-testid="listing-card"] img[src="x"], [data-testid="listing-card"] b').count(), 0);

        await page.getByTestId('switch-build').click();
        await until(() => page.getByTestId('build-picker').count(), 'the co-pilot with its build picker open');
      }),
  ],
  [
    'screenshots at 100 % and 145 % in the smallest window',
    () =>
      withContext(async (context) => {
        for (const scale of [100, 145]) {
          const page = await open(context, { scale, size: { width: 540, height: 440 }, config: { tradeReplies: [refused(30)] } });
          await emit(page, 'appraise-item', RARE);
          await until(() => page.getByTestId('cooldown-banner').count(), 'the banner');
          await shot(page, `trade-rare-countdown-${scale}`, ['rare-comparison', 'filter-rows', 'missing-affixes']);
          await page.evaluate(() => window.__TARVIK_STANDIN__.config.tradeReplies.splice(0));
          await page.getByTestId('cooldown-cancel').click();
          await page.getByRole('button', { name: 'Shop', exact: true }).click();
          await page.getByTestId('find-best-buys').click();
          await until(() => page.getByTestId('listing-card').count(), 'the cards');
          await shot(page, `trade-shop-${scale}`, ['shop-controls', 'best-buys', 'listing-card']);
          await page.close();
        }
        const page = await open(context, { scale: 145, size: { width: 540, height: 440 } });
        await emit(page, 'appraise-item', RARE);
        await until(() => page.getByTestId('trade-total').count(), 'the listings');
        await shot(page, 'trade-rare-listings-145', ['trade-result']);
        // The same width with room for the whole comparison and the whole shop.
        await page.setViewportSize({ width: 540, height: 2200 });
        await page.getByTestId('rare-comparison').evaluate((el) => el.scrollIntoView({ block: 'start' }));
        await shot(page, 'trade-rare-tall-145');
        await page.getByRole('button', { name: 'Shop', exact: true }).click();
        await page.getByTestId('find-best-buys').click();
        await until(() => page.getByTestId('listing-card').count(), 'the cards');
        await shot(page, 'trade-shop-tall-145');
      }),
  ],
]);

await browser.close();
await server.close();
process.exit(failed ? 1 : 0);
