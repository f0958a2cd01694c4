import { defineConfig } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import tailwindcss from '@tailwindcss/vite';
import { fileURLToPath } from 'node:url';
import { themeColoursPlugin } from './tools/theme-colours.mjs';
import { projectVersion } from './tools/project-version.mjs';

// The native build passes its version in; a page built or tested on its own reads the same project line.
process.env.VITE_TARVIK_VERSION ||= projectVersion();

export default defineConfig({
  plugins: [themeColoursPlugin(fileURLToPath(new URL('.', import.meta.url))), tailwindcss(), svelte()],
  clearScreen: false,
  server: {
    port: 1420,
    strictPort: true,
    host: '127.0.0.1',
    // The development stand-in reads the sample data site's documents from scripts/dev_sites.
    fs: { allow: ['.', '../scripts/dev_sites'] },
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsDir: 'assets',
    target: 'es2022',
    // Every file is embedded in the program; keep them as separate files, nothing inlined.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
  },
  test: {
    include: ['src/**/*.test.ts', 'tests/unit/**/*.test.ts'],
    environment: 'node',
  },
});
