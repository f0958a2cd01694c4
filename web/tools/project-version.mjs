// The program's version as the build declares it: the VERSION of the project() line in ../CMakeLists.txt.
import { readFileSync } from 'node:fs';

export function projectVersion() {
  const text = readFileSync(new URL('../../CMakeLists.txt', import.meta.url), 'utf8');
  const m = /^project\(\s*\S+\s+VERSION\s+(\d+\.\d+\.\d+)[\s)]/m.exec(text);
  if (!m) throw new Error('CMakeLists.txt has no project(NAME VERSION x.y.z ...) line');
  return m[1];
}
