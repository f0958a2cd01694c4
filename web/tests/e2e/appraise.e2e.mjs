// The appraisal view on the built page with the stand-in and the sample site's documents: the empty
// state, the three examples, a rare card with its tabs, the history across a restart, item texts
// shown as text, and screenshots at 100 % and 145 % in the smallest window.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join, normalize, resolve } from 'node:path';
import {
  contextRunner,
  emit,
  ensureBuilt,
  itemFixture,
  launch,
  openStandin,
  outDir,
  reload,
  runCases,
  serve,
  settled,
  standinCalls,
  until,
  webDir,
} from './harness.mjs';

const siteRoot = resolve(webDir, '../scripts/dev_sites/site');

ensureBuilt();
mkdirSync(outDir, { recursive: true });
const server = await serve();
const browser = await launch();
const { pageErrors, withContext } = contextRunner(browser);

/** Item images come from the sample site's folders, whatever host the page names; `missing` are not found. */
async function serveImages(page, missing = () => false) {
  await page.route(/\/poe2\/images\//, (route) => {
    const path = new URL(route.request().url()).pathname;
    const file = normalize(join(siteRoot, path));
    if (!missing(path) && file.startsWith(siteRoot) && existsSync(file)) {
      return route.fulfill({ status: 200, contentType: 'image/webp', body: readFileSync(file) });
    }
    return route.fulfill({ status: 404, body: '' });
  });
}

async function open(context, { width = 700, height = 880, scale = null, config = {}, missing } = {}) {
  const page = await openStandin(context, pageErrors, server.url, {
    size: { width, height },
    prepare: (p) => serveImages(p, missing),
    init: ([cfg, s]) => {
      window.__TARVIK_STANDIN_CONFIG__ = cfg;
      if (s !== null && !sessionStorage.getItem('scaled')) {
        localStorage.setItem('tarvik_ui_scale_v1', String(s));
        sessionStorage.setItem('scaled', '1');
      }
    },
    arg: [{ feedsDelayMs: 50, ...config }, scale],
  });
  await documentsLoaded(page);
  return page;
}

async function documentsLoaded(page) {
  await until(async () => !(await page.getByTestId('footer-line').innerText()).includes('Loading'), 'the documents');
}

const UNLISTED_UNIQUE = [
  'Item Class: Belts',
  'Rarity: Unique',
  'Wyrmbelt',
  'Heavy Belt',
  '--------',
  'Item Level: 80',
  '--------',
  '{ Implicit Modifier }',
  '+25(20-30)% reduced Stun Threshold (implicit)',
  '--------',
  '+56(40-60) to maximum Life',
  '+35(20-40) to Strength',
  'When you kill a Rare monster, you gain its Modifiers for 60 seconds',
].join('\n');
const HEADHUNTER_ADVANCED = itemFixture('unique-belt-headhunter-advanced');

const UNIDENTIFIED_RARE = itemFixture('unidentified-gloves');
const GEM = itemFixture('gem-arc');

const text = (page, testId) => page.getByTestId(testId).first().innerText();
/** A screenshot once the colour transitions of the last click have ended. */
const shot = async (page, name) => {
  await settled(page);
  await page.screenshot({ path: join(outDir, `${name}.png`) });
};

/** No element of the frame is cut: text that needs more room than it has wraps instead. Banners kept to
 *  one line in a short panel are cut on purpose (their whole text is in the tooltip). */
async function assertNothingCut(page) {
  const cut = await page.evaluate(() => {
    const out = [];
    for (const el of document.querySelectorAll('footer *, [data-testid="banners"]:not([data-compact="true"]) *, [data-testid="main"] *')) {
      const s = getComputedStyle(el);
      if (s.display === 'none' || el.closest('select')) continue;
      if (el.scrollWidth > el.clientWidth + 1 && (s.overflowX === 'hidden' || s.textOverflow === 'ellipsis')) {
        out.push(`${el.tagName}.${el.className.split(' ').slice(0, 2).join('.')}: ${el.textContent.trim().slice(0, 40)}`);
      }
    }
    const main = document.querySelector('[data-testid="scroll"]');
    if (main.scrollWidth > main.clientWidth + 1) out.push('the main area scrolls sideways');
    return out;
  });
  assert.deepEqual(cut, [], 'texts cut');
}

const failed = await runCases('appraisal view', [
  [
    'the empty state: the start box, the active build, three examples and the hotkeys',
    () =>
      withContext(async (context) => {
        const page = await open(context);
        assert.match(await text(page, 'start-box'), /Ctrl\+D\s+In PoE2/i);
        assert.match(await text(page, 'start-box'), /Hover Any Item & Tap Ctrl\+D/);
        assert.equal(await page.getByTestId('last-check').count(), 0);
        assert.equal(await page.getByTestId('recent').count(), 0);
        assert.match(await text(page, 'active-build'), /Active Build · Stage Lv 60/i);
        const examples = await page.locator('[data-example]').allInnerTexts();
        assert.deepEqual(
          examples.map((t) => t.split('\n')[0]),
          ['Rares & Crafts', 'Uniques & Bases', 'Waystones & DPS'],
        );
        assert.match(examples[1], /0ms live poe\.ninja floor/);
        assert.equal(await page.locator('[data-example] img').count(), 3);
        assert.match(await text(page, 'hotkeys'), /F5 → \/hideout: OFF/);
        await page.getByTestId('f5-toggle').click();
        assert.match(await text(page, 'hotkeys'), /F5 → \/hideout: ON/);
        await page.getByText('Shop Best Buys').click();
        assert.equal(await page.getByTestId('main').getAttribute('data-view'), 'shop');
      }),
  ],
  [
    'the three examples give their cards, names and grades',
    () =>
      withContext(async (context) => {
        const page = await open(context);
        for (const [kind, name] of [
          ['waystone', 'Dread Path'],
          ['unique', 'Headhunter'],
          ['ring', 'Brimstone Band'],
        ]) {
          await page.locator(`[data-example="${kind}"]`).click();
          assert.match(await text(page, 'card-title'), new RegExp(name));
          assert.match(await text(page, 'grade-letter'), /^(S\+|S|A|B|C|D)$/);
          assert.match(await page.getByTestId('grade-box').getAttribute('title'), /^Quick Triage Grade \(\d+\/100\) — .+/);
          await reload(page);
          await documentsLoaded(page);
        }
        // The unique's price panel and its tabs.
        await page.locator('[data-example="unique"]').click();
        assert.match(await text(page, 'price-panel'), /Floor via poe\.ninja/);
        const tabs = await page.locator('[role="tab"]').allInnerTexts();
        assert.match(tabs.join('|'), /^Variable Rolls \(\d+\)\|Live PoE2 Trade\|Used in Builds \(\d+\)$/);
        assert.ok((await page.getByTestId('roll-bar').count()) > 0);
        await page.locator('[data-tab="builds"]').click();
        assert.match(await text(page, 'unique-builds'), /Used in Patch 1\.0 Meta Builds \(\d+\)/);
        assert.match(await page.locator('[role="tab"][aria-selected="true"]').innerText(), /^Used in Builds/);
      }),
  ],
  [
    'the Headhunter example shows all its rolls and its fixed modifier',
    () =>
      withContext(async (context) => {
        const page = await open(context);
        await page.locator('[data-example="unique"]').click();
        const mods = page.getByTestId('variable-mod');
        assert.equal(await mods.count(), 5);
        assert.match(await mods.first().innerText(), /^Imp\s/);
        assert.equal(await page.getByTestId('roll-bar').count(), 5);
        assert.match(await text(page, 'rolls-summary'), /^Avg \d+% across 5 variable stats$/);
        assert.deepEqual(await page.getByTestId('fixed-mod').allInnerTexts(), ['When you kill a Rare monster, you gain its Modifiers for 60 seconds']);
        assert.deepEqual(await page.getByTestId('mod-group').allInnerTexts(), ['Fixed Unique Modifiers']);
        assert.match(await page.getByRole('tab', { name: /^Variable Rolls/ }).innerText(), /^Variable Rolls \(5\)$/);
      }),
  ],
  [
    'a unique the feed does not list: no price data, a search by name, no vendor verdict or rare comparison',
    () =>
      withContext(async (context) => {
        const page = await open(context);
        await emit(page, 'appraise-item', UNLISTED_UNIQUE);
        await until(async () => (await text(page, 'card-title')).includes('Wyrmbelt'), 'the card');
        assert.equal(await text(page, 'chip-verdict'), 'NO PRICE DATA');
        assert.equal(await text(page, 'guidance'), 'No price data for Wyrmbelt');
        assert.equal(await text(page, 'grade-letter'), '?');
        const card = await page.getByTestId('appraisal').innerText();
        assert.doesNotMatch(card, /vendor|salvage|disenchant|Missing vs\.|PoE2 Trade Comps|Your Active Build/i);
        assert.equal(await page.getByTestId('rare-tabs').count(), 0);
        assert.ok((await page.getByTestId('variable-mod').count()) > 0);
        // Used by no build and without a price: never told to disenchant.
        await page.locator('[data-tab="builds"]').click();
        assert.equal(await page.getByTestId('unused-unique').getAttribute('data-case'), 'no-price');
        assert.doesNotMatch(await text(page, 'unique-builds'), /disenchant|floor price/i);
        // The comparison runs as a unique's, by name.
        await page.getByTestId('query-trade').click();
        await until(async () => (await page.getByTestId('unique-comparison').count()) === 1, 'the unique comparison');
        await until(async () => (await standinCalls(page, 'query_trade2')).length > 0, 'the Trade2 query');
        const sent = (await standinCalls(page, 'query_trade2'))[0].args.queryPayload.query;
        assert.equal(sent.name, 'Wyrmbelt');
        assert.equal(sent.type, 'Heavy Belt');
        await shot(page, 'appraise-unique-no-price');
      }),
  ],
  [
    'an unidentified rare and a gem without a price: what is known, a search, no affix count or vendor advice',
    () =>
      withContext(async (context) => {
        const page = await open(context, { width: 540, height: 440, scale: 145 });
        await emit(page, 'appraise-item', UNIDENTIFIED_RARE);
        await until(async () => (await text(page, 'chip-verdict')) === 'UNIDENTIFIED', 'the card');
        assert.equal(await text(page, 'guidance'), 'Unidentified — identify to appraise');
        assert.equal(await text(page, 'no-price-known'), 'Base: Riveted Mitts · Item Level 74');
        const card = await page.getByTestId('appraisal').innerText();
        assert.doesNotMatch(card, /vendor|salvage|disenchant|FULL|6\/6|All Mods|Open Affix/i);
        assert.equal(await page.getByTestId('open-trade').count(), 1);
        await shot(page, 'appraise-unidentified-145');
        await emit(page, 'appraise-item', GEM);
        await until(async () => (await text(page, 'card-title')) === 'Arc', 'the gem card');
        assert.equal(await text(page, 'chip-verdict'), 'NO PRICE DATA');
        assert.equal(await text(page, 'chip-gem-level'), 'Level 18');
        assert.equal(await text(page, 'chip-gem-quality'), 'Quality +20%');
        assert.equal(await page.getByTestId('chip-sockets').count(), 0);
        assert.doesNotMatch(await page.getByTestId('appraisal').innerText(), /salvage|vendor|Sockets/i);
        await shot(page, 'appraise-gem-145');
      }),
  ],
  [
    'the smallest window at 145 %: a new card shows its name, grade and verdict on its first screen',
    () =>
      withContext(async (context) => {
        const page = await open(context, { width: 540, height: 440, scale: 145, config: { update: { version: '0.3.4', currentVersion: '0.3.3' } } });
        await until(() => page.getByTestId('update-banner').count(), 'the update banner', 5000).catch(() => {});
        const onFirstScreen = async () => {
          await until(async () => (await page.getByTestId('result-card').getAttribute('data-flash')) === 'false', 'the flash to end');
          return page.evaluate(() => {
            const view = document.querySelector('[data-testid="scroll"]').getBoundingClientRect();
            const seen = (id) => {
              const r = document.querySelector(`[data-testid="${id}"]`).getBoundingClientRect();
              return r.top >= view.top - 1 && r.bottom <= view.bottom + 1 && r.height > 0;
            };
            return { title: seen('card-title'), grade: seen('grade-letter'), verdict: seen('chip-verdict') };
          });
        };
        const all = { title: true, grade: true, verdict: true };
        await page.locator('[data-example="ring"]').click();
        assert.deepEqual(await onFirstScreen(), all);
        // With the history bar above the card, after scrolling down the last card.
        await page.getByTestId('scroll').evaluate((m) => m.scrollBy(0, 600));
        await emit(page, 'appraise-item', UNLISTED_UNIQUE);
        assert.deepEqual(await onFirstScreen(), all);
        await shot(page, 'appraise-first-screen-145');
        await page.getByTestId('scroll').evaluate((m) => m.scrollBy(0, 600));
        await emit(page, 'appraise-item', HEADHUNTER_ADVANCED);
        assert.deepEqual(await onFirstScreen(), all);
      }),
  ],
  [
    'a rare card: chips, the active build line, and its three tabs',
    () =>
      withContext(async (context) => {
        const page = await open(context);
        await page.locator('[data-example="ring"]').click();
        assert.equal(await page.getByTestId('result-card').getAttribute('data-flash'), 'true');
        await until(async () => (await page.getByTestId('result-card').getAttribute('data-flash')) === 'false', 'the flash to end');
        assert.equal(await text(page, 'chip-ilvl'), 'ilvl 81');
        assert.match(await text(page, 'chip-roll'), /^Roll: \d+%$|^PERFECT 100%$/);
        assert.equal(await page.locator('[data-testid="card-head"] img').count(), 1);
        const tabs = await page.locator('[data-testid="rare-tabs"] [role="tab"]').allInnerTexts();
        assert.equal(tabs[0], 'PoE2 Trade Comps');
        const fits = Number(/Who Wants This \((\d+)\)/.exec(tabs[1])[1]);
        assert.equal(tabs[2], 'All Mods (6)');

        await page.locator('[data-tab="builds"]').click();
        assert.match(await text(page, 'rare-builds'), /Who Wants This Drop\? \(27 Builds\)/);
        assert.equal(await page.getByTestId('ranking').count(), Math.min(8, fits));
        assert.equal(await page.locator('[data-testid="ranking"][aria-current="true"]').count(), 1);
        await page.getByTestId('ranking').nth(1).click();
        assert.equal(await page.locator('[data-testid="rare-tabs"] [aria-selected="true"]').innerText(), 'PoE2 Trade Comps');
        await page.locator('[data-tab="builds"]').click();
        assert.equal(await page.getByTestId('ranking').nth(1).getAttribute('aria-current'), 'true');

        await page.locator('[data-tab="mods"]').click();
        assert.equal(await page.getByTestId('mod-row').count(), 6);
        assert.match(await text(page, 'rare-mods'), /P1\s+Adds 14 to 29 Cold Damage to Attacks/);
      }),
  ],
  [
    'the history bar, and a restart showing the empty state with the last check',
    () =>
      withContext(async (context) => {
        const page = await open(context);
        await page.locator('[data-example="ring"]').click();
        assert.match(await text(page, 'history-bar'), /1 \/ 1/);
        assert.equal(await page.getByTestId('prev').isDisabled(), true);
        await emit(page, 'appraise-item', 'Item Class: Belts\nRarity: Unique\nHeadhunter\nHeavy Belt');
        await page.keyboard.press('[');
        assert.match(await text(page, 'card-title'), /Brimstone Band/);
        assert.equal(await page.getByTestId('history-select').inputValue(), '1');
        await page.getByTestId('history-select').selectOption('0');
        assert.match(await text(page, 'card-title'), /Headhunter/);
        await page.getByTestId('prev').click();
        assert.equal(await page.getByTestId('next').isDisabled(), false);
        await page.keyboard.press('Alt+ArrowRight');
        assert.match(await text(page, 'card-title'), /Headhunter/);
        const options = await page.locator('[data-testid="history-select"] option').allInnerTexts();
        assert.deepEqual(options, ['1/2 · Headhunter · Heavy Belt', '2/2 · Brimstone Band · Sapphire Ring']);

        await reload(page);
        await documentsLoaded(page);
        assert.equal(await page.getByTestId('result-card').count(), 0);
        assert.equal(await text(page, 'last-check'), 'Last Check (2) →');
        assert.equal(await page.getByTestId('recent-chip').count(), 2);
        await page.getByTestId('recent-chip').nth(1).click();
        assert.match(await text(page, 'card-title'), /Brimstone Band/);
      }),
  ],
  [
    'the history keys keep their directions after the drop-down was used',
    () =>
      withContext(async (context) => {
        const page = await open(context);
        for (const item of [
          'Item Class: Rings\nRarity: Rare\nBrimstone Band\nSapphire Ring',
          'Item Class: Belts\nRarity: Unique\nHeadhunter\nHeavy Belt',
          'Item Class: Waystones\nRarity: Rare\nDread Path\nWaystone (Tier 15)',
        ]) {
          await emit(page, 'appraise-item', item);
        }
        const shown = async () => [(await text(page, 'card-title')).split(' · ')[0].trim(), await page.getByTestId('history-select').inputValue()];
        const select = page.getByTestId('history-select');
        await select.focus();
        await select.selectOption('1');
        assert.deepEqual(await shown(), ['Headhunter', '1']);
        assert.equal(await page.evaluate(() => document.activeElement?.tagName), 'BODY', 'the focus is back on the page');
        for (const [key, title, index] of [
          ['Alt+ArrowLeft', 'Brimstone Band', '2'],
          ['Alt+ArrowRight', 'Headhunter', '1'],
          [']', 'Dread Path', '0'],
          ['[', 'Headhunter', '1'],
        ]) {
          await page.keyboard.press(key);
          assert.deepEqual(await shown(), [title, index], key);
        }
        // Still focused (reached with the keyboard, or opened and closed without a choice): the same directions.
        for (const [key, title, index] of [
          ['Alt+ArrowRight', 'Dread Path', '0'],
          ['Alt+ArrowLeft', 'Headhunter', '1'],
          ['[', 'Brimstone Band', '2'],
        ]) {
          await select.focus();
          await page.keyboard.press(key);
          assert.deepEqual(await shown(), [title, index], `${key} in the drop-down`);
        }
      }),
  ],
  [
    "the card's image: the next address after each failure, no frame when none loads",
    () =>
      withContext(async (context) => {
        const headImage = (page) => page.locator('[data-testid="card-head"] img');
        const first = await open(context);
        await first.locator('[data-example="ring"]').click();
        await until(async () => (await headImage(first).count()) === 1, 'the ring image');
        assert.match(await headImage(first).getAttribute('src'), /\/items\/sapphire-ring\.webp$/);

        const second = await open(context, { missing: (path) => path.endsWith('/sapphire-ring.webp') });
        await second.locator('[data-example="ring"]').click();
        await until(async () => /amethyst-ring\.webp$/.test((await headImage(second).getAttribute('src')) ?? ''), 'the slot image');
        await until(() => headImage(second).evaluate((img) => img.complete && img.naturalWidth > 0), 'the slot image loaded');

        const none = await open(context, { missing: () => true });
        await none.locator('[data-example="ring"]').click();
        await until(async () => (await headImage(none).count()) === 0, 'no image at all');
        assert.match(await text(none, 'card-title'), /Brimstone Band/);
      }),
  ],
  [
    'names and mod lines from the game are shown as text, never as markup',
    () =>
      withContext(async (context) => {
        const page = await open(context);
        const evil = [
          'Item Class: Rings',
          'Rarity: Rare',
          '<img src=x onerror="window.__owned=1">',
          'Sapphire Ring',
          '--------',
          'Item Level: 80',
          '--------',
          '+40 to maximum Life <b>bold</b>',
        ].join('\n');
        await emit(page, 'appraise-item', evil);
        assert.match(await text(page, 'card-title'), /<img src=x onerror="window.__owned=1">/);
        assert.equal(await page.locator('[data-testid="result-card"] img[src="x"]').count(), 0);
        assert.equal(await page.evaluate(() => window.__owned), undefined);
      }),
  ],
  [
    'screenshots of the whole card in a tall window',
    () =>
      withContext(async (context) => {
        const page = await open(context, { width: 600, height: 1100 });
        await page.locator('[data-example="ring"]').click();
        await until(async () => (await page.getByTestId('result-card').getAttribute('data-flash')) === 'false', 'the flash to end');
        await shot(page, 'appraise-rare-tall');
        await emit(
          page,
          'appraise-item',
          'Item Class: Belts\nRarity: Unique\nHeadhunter\nHeavy Belt\n--------\nItem Level: 80\n--------\n+56(40-60) to maximum Life\n+35(20-40) to Strength',
        );
        await page.locator('[data-tab="builds"]').click();
        assert.match(await page.locator('[role="tab"][aria-selected="true"]').innerText(), /^Used in Builds/);
        await shot(page, 'appraise-unique-tall');
        await page.getByTestId('prev').click();
        await page.locator('[data-tab="mods"]').click();
        await shot(page, 'appraise-rare-mods-tall');
      }),
  ],
  [
    'screenshots at 100 % and 145 % in the smallest window; nothing is cut',
    async () => {
      for (const scale of [100, 145]) {
        await withContext(async (context) => {
          const page = await open(context, { width: 540, height: 440, scale, config: { update: { version: '0.3.4', currentVersion: '0.3.3' } } });
          await until(() => page.getByTestId('update-banner').count(), 'the update banner', 5000).catch(() => {});
          await assertNothingCut(page);
          await shot(page, `appraise-empty-${scale}`);
          await page.locator('[data-example="ring"]').click();
          await emit(page, 'appraise-hint', 'Hover an item in Path of Exile 2 first, then press Ctrl+D again.');
          await assertNothingCut(page);
          await shot(page, `appraise-rare-${scale}`);
          await page.getByTestId('scroll').evaluate((m) => m.scrollBy(0, 400));
          await shot(page, `appraise-rare-body-${scale}`);
          await page.locator('[data-tab="builds"]').click();
          await page.getByTestId('rare-tabs').scrollIntoViewIfNeeded();
          await assertNothingCut(page);
          await shot(page, `appraise-rare-builds-${scale}`);
          await emit(
            page,
            'appraise-item',
            'Item Class: Belts\nRarity: Unique\nHeadhunter\nHeavy Belt\n--------\nItem Level: 80\n--------\n+56(40-60) to maximum Life\n+35(20-40) to Strength\nWhen you kill a Rare monster, you gain its Modifiers for 60 seconds',
          );
          await assertNothingCut(page);
          await shot(page, `appraise-unique-${scale}`);
          await page.getByTestId('unique-rolls').scrollIntoViewIfNeeded();
          await shot(page, `appraise-unique-rolls-${scale}`);
        });
      }
    },
  ],
]);

await browser.close();
await server.close();
process.exit(failed ? 1 : 0);
