// Runs every page end-to-end suite (tests/e2e/*.e2e.mjs) one after another against the built page.
// The page with the stand-in is built once here for all of them.
import { readdirSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { ensureBuilt } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
ensureBuilt();
const suites = readdirSync(here)
  .filter((f) => f.endsWith('.e2e.mjs'))
  .sort();
let failed = 0;
for (const s of suites) {
  const r = spawnSync(process.execPath, [join(here, s)], { stdio: 'inherit', env: { ...process.env, TARVIK_E2E_BUILT: '1' } });
  if (r.status !== 0) {
    failed++;
    console.error(`FAILED: ${s}`);
  }
}
console.log(`${suites.length - failed}/${suites.length} page end-to-end suites passed`);
process.exit(failed ? 1 : 0);
