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
