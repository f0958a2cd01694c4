// Shared pieces of the page end-to-end suites: the page built with the stand-in, a static server of it
// on a free loopback port, and Debian's chromium driven by playwright-core.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { delimiter, dirname, extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
export const webDir = resolve(here, '../..');
export const e2eDist = join(webDir, '.e2e-dist');
export const outDir = join(webDir, '.e2e-out');

/** An item text of the page's unit fixtures, as the game copies it. */
export const itemFixture = (name) => readFileSync(join(webDir, 'src/lib/item/__fixtures__', `${name}.txt`), 'utf8').replace(/\n$/, '');

/** Builds the page with the stand-in (once per run: run.mjs builds it and says so). */
export function ensureBuilt() {
  if (process.env.TARVIK_E2E_BUILT === '1' && existsSync(join(e2eDist, 'index.html'))) return;
  buildPage(['--mode', 'e2e', '--outDir', e2eDist]);
  process.env.TARVIK_E2E_BUILT = '1';
}

export function buildPage(args) {
  const r = spawnSync('npx', ['--no-install', 'vite', 'build', '--logLevel', 'warn', '--emptyOutDir', ...args], {
    cwd: webDir,
    stdio: 'inherit',
  });
  if (r.status !== 0) throw new Error(`vite build ${args.join(' ')} failed`);
}

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.woff2': 'font/woff2',
  '.webp': 'image/webp',
  '.png': 'image/png',
  '.json': 'application/json',
};

/** Serves a folder on 127.0.0.1 at a free port; resolves with its address and a close function. */
export function serve(root = e2eDist) {
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
    let file = normalize(join(root, path));
    if (!file.startsWith(root)) {
      res.writeHead(403).end();
      return;
    }
    if (!existsSync(file) || statSync(file).isDirectory()) file = join(root, 'index.html');
    res.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
    res.end(readFileSync(file));
  });
  return new Promise((ok) =>
    server.listen(0, '127.0.0.1', () => {
      const { port } = /** @type {import('node:net').AddressInfo} */ (server.address());
      ok({ url: `http://127.0.0.1:${port}/`, close: () => new Promise((r) => server.close(r)) });
    }),
  );
}

function chromiumPath() {
  for (const dir of (process.env.PATH ?? '').split(delimiter)) {
    const p = join(dir, 'chromium');
    if (dir && existsSync(p)) return p;
  }
  throw new Error('chromium was not found on PATH');
}

export async function launch() {
  return chromium.launch({
    executablePath: chromiumPath(),
    args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

/**
 * Cases that each run in a fresh browser context (empty storage): `withContext(fn)` opens one, hands it to
 * `fn` and closes it; no uncaught error may have reached a page of it (pages report into `pageErrors`).
 */
export function contextRunner(browser) {
  const pageErrors = [];
  async function withContext(fn) {
    pageErrors.length = 0;
    const context = await browser.newContext();
    try {
      await fn(context);
    } finally {
      await context.close();
    }
    assert.deepEqual(pageErrors, [], 'uncaught errors on the page');
  }
  return { pageErrors, withContext };
}

/** A tiny test runner: named cases run one after another; failures are counted and reported. */
export async function runCases(title, cases) {
  let failed = 0;
  for (const [name, fn] of cases) {
    try {
      await fn();
      console.log(`  ok   ${title}: ${name}`);
    } catch (e) {
      failed++;
      console.error(`  FAIL ${title}: ${name}\n       ${e?.stack ?? e}`);
    }
  }
  return failed;
}

/** Waits until `fn` returns a truthy value (polled, generous time-out for a loaded machine). */
export async function until(fn, what, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

/** A page of the stand-in build: uncaught errors go to `pageErrors`; `prepare(page)` runs before it loads
 *  (routes); `init(arg)` runs before the page's own scripts on every load; with `clock` the page runs on
 *  playwright's clock (time flows until a test moves it). Resolves once the page has subscribed to the
 *  native events. */
export async function openStandin(
  context,
  pageErrors,
  url,
  { size = { width: 700, height: 880 }, clock = false, prepare = null, init = null, arg = null } = {},
) {
  const page = await context.newPage();
  page.on('pageerror', (e) => pageErrors.push(e.message));
  await page.setViewportSize(size);
  if (prepare) await prepare(page);
  if (clock) await page.clock.install();
  if (init) await page.addInitScript(init, arg);
  await page.goto(url);
  await subscribed(page);
  return page;
}

/** Events sent before the page has subscribed are lost: waits for all eight subscriptions. */
export async function subscribed(page) {
  await until(
    () => page.evaluate(() => window.__TARVIK_STANDIN__?.calls.filter((c) => c.cmd === 'plugin:event|listen').length === 8),
    'the event subscriptions',
  );
}

/** Reloads and waits for the new document (the old one's mark gone) to subscribe. */
export async function reload(page) {
  await page.evaluate(() => (window.__E2E_OLD_DOCUMENT__ = true));
  await page.reload();
  await until(() => page.evaluate(() => window.__E2E_OLD_DOCUMENT__ !== true), 'the new document');
  await subscribed(page);
}

/** Sends a native event to the page through the stand-in. */
export const emit = (page, event, payload = null) => page.evaluate(([e, p]) => window.__TARVIK_STANDIN__.emit(e, p), [event, payload]);

/** The calls of one command the page has made to the stand-in. */
export const standinCalls = (page, cmd) => page.evaluate((c) => window.__TARVIK_STANDIN__.calls.filter((x) => x.cmd === c), cmd);

/** A key of the page's local storage (null when not stored). */
export const stored = (page, key) => page.evaluate((k) => localStorage.getItem(k), key);

/** Waits until a key of the page's local storage holds `value` (null: until it is removed). */
export async function untilStored(page, key, value) {
  await until(async () => (await stored(page, key)) === value, `${key} stored as ${JSON.stringify(value)}`);
}

/** Waits until no transition or finite animation is running (a screenshot then shows the settled colours;
 *  endless ones, a spinner's, never end). */
export async function settled(page) {
  await until(
    () => page.evaluate(() => document.getAnimations().every((a) => a.playState !== 'running' || a.effect?.getTiming().iterations === Infinity)),
    'the transitions to end',
  );
}

/** Waits for the page's next painted frame: whatever an event did synchronously is on screen and sent. */
export const nextFrame = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r(null))));
