// The embedded build of the page must not carry the development stand-in of the native side.
import assert from 'node:assert/strict';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { buildPage, runCases } from './harness.mjs';

const out = mkdtempSync(join(tmpdir(), 'tarvik-page-'));
const failed = await runCases('embedded build', [
  [
    'holds one script and one style sheet, without the stand-in',
    async () => {
      buildPage(['--outDir', out]);
      const assets = readdirSync(join(out, 'assets'));
      assert.deepEqual(assets.map((f) => f.split('.').pop()).sort(), ['css', 'js']);
      const js = readFileSync(
        join(
          out,
          'assets',
          assets.find((f) => f.endsWith('.js')),
        ),
        'utf8',
      );
      for (const marker of ['__TARVIK_STANDIN__', 'Frost Wolf Shapeshifter', 'invalid args']) {
        assert.ok(!js.includes(marker), `the embedded script contains ${marker}`);
      }
      assert.ok(js.includes('TARVIK COMPANION'), 'the embedded script is the page');
    },
  ],
]);
rmSync(out, { recursive: true, force: true });
process.exit(failed ? 1 : 0);
