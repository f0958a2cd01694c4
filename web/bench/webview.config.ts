// Builds web/bench/webview.ts as one script that defines `tarvikItemBench`; tools/bench-items gives the
// output folder.
import { defineConfig } from 'vite';

export default defineConfig({
  publicDir: false,
  build: {
    lib: { entry: 'bench/webview.ts', formats: ['iife'], name: 'tarvikItemBench', fileName: () => 'item-bench.js' },
    emptyOutDir: true,
    target: 'es2022',
    minify: true,
  },
});
