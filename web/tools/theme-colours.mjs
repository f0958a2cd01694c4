// Every colour class the page uses must be one the theme defines: Tailwind drops a class it does not
// know without a word, and the element falls back to the inherited colour. Run by `npm run check` and,
// as a plugin, by every `vite build`.
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { createRequire } from 'node:module';

const UTILITIES =
  'text|bg|border(?:-[xytrblse])?|outline|ring(?:-offset)?|divide|from|via|to|fill|stroke|accent|caret|decoration|placeholder|shadow|inset-shadow|inset-ring';
// A utility, a colour family and a shade ("hover:bg-gold-500/20" gives "gold-500"); the variants before
// it end in ":", an opacity may follow.
const COLOUR_CLASS = new RegExp(
  `(?<![\\w\\-/.\\[])(?:${UTILITIES})-([a-z]+(?:-[a-z]+)*)-(\\d{2,3})(?=$|[\\s"'\`{}/)\\]])`,
  'g',
);
// Utilities of other kinds that share a prefix ("border-spacing-10", "bg-linear-45").
const NOT_COLOURS = new Set(['spacing', 'linear', 'conic', 'radial', 'offset', 'size', 'position']);

/** The colours a style sheet's custom properties define ("--color-gold-200: ..." gives "gold-200"). */
export function definedColours(...sheets) {
  const out = new Set();
  for (const css of sheets) for (const m of css.matchAll(/--color-([a-z0-9-]+)\s*:/g)) out.add(m[1]);
  return out;
}

/** The colour classes of one source text whose colour is not in `defined`, with their line numbers. */
export function undefinedColourClasses(source, defined) {
  const out = [];
  source.split('\n').forEach((line, i) => {
    for (const m of line.matchAll(COLOUR_CLASS)) {
      if (NOT_COLOURS.has(m[1])) continue;
      const colour = `${m[1]}-${m[2]}`;
      if (!defined.has(colour)) out.push({ line: i + 1, className: m[0], colour });
    }
  });
  return out;
}

function sourceFiles(dir) {
  const out = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) out.push(...sourceFiles(path));
    else if (/\.(svelte|ts)$/.test(entry.name) && !/\.test\.ts$/.test(entry.name)) out.push(path);
  }
  return out;
}

/** Every undefined colour class of the page's sources, as "file:line: class" texts. */
export function checkThemeColours(webDir) {
  const require = createRequire(join(webDir, 'package.json'));
  const stock = readFileSync(require.resolve('tailwindcss/theme.css'), 'utf8');
  const own = readFileSync(join(webDir, 'src/app.css'), 'utf8');
  const defined = definedColours(stock, own);
  const problems = [];
  for (const file of [join(webDir, 'index.html'), ...sourceFiles(join(webDir, 'src'))]) {
    for (const p of undefinedColourClasses(readFileSync(file, 'utf8'), defined)) {
      problems.push(`${relative(webDir, file)}:${p.line}: ${p.className} (no colour "${p.colour}" in the theme)`);
    }
  }
  return problems;
}

/** The check as a Vite plugin: the build fails on an undefined colour class. */
export function themeColoursPlugin(webDir) {
  return {
    name: 'tarvik-theme-colours',
    buildStart() {
      const problems = checkThemeColours(webDir);
      if (problems.length > 0) this.error(`colour classes the theme does not define:\n${problems.join('\n')}`);
    },
  };
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const problems = checkThemeColours(join(dirname(fileURLToPath(import.meta.url)), '..'));
  for (const p of problems) console.error(p);
  process.exit(problems.length > 0 ? 1 : 0);
}
