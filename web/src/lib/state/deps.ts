// What the page's state takes from the browser and the native side, injected so that tests can hand in
// stand-ins (a memory store, fake timers, a recorded bridge).
import * as bridge from '../bridge';
import { parseItemText } from '../item/parser';
import type { ParsedItem } from '../item/types';
import { browserStore, type StoreSource } from '../settings/storage';

export interface Timers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

export interface KeyTarget {
  addEventListener(type: 'keydown', fn: (e: KeyboardEvent) => void): void;
  removeEventListener(type: 'keydown', fn: (e: KeyboardEvent) => void): void;
}

export interface PageDeps {
  invoke: typeof bridge.invoke;
  listen: typeof bridge.listen;
  openUrl: (url: string) => Promise<unknown>;
  startDragging: () => Promise<unknown>;
  readClipboard: () => Promise<unknown>;
  writeClipboard: (text: string) => Promise<unknown>;
  updater: Pick<typeof bridge.updater, 'check' | 'downloadAndInstall'>;
  relaunch: () => Promise<unknown>;
  store: StoreSource;
  timers: Timers;
  /** Milliseconds since 1970. */
  now: () => number;
  /** Milliseconds on a clock that only moves forward (deadlines of timers). */
  clock: () => number;
  /** A number in [0, 1). */
  random: () => number;
  keyTarget: KeyTarget | null;
  /** Where the text size is applied (the document's root element). */
  root: { style: { fontSize: string } } | null;
  parseItemText: (text: string) => ParsedItem | null;
  /** Runs `fn` once, after the next frame is on screen (soon in any case; at once without frames). */
  afterPaint: (fn: () => void) => void;
}

// A window that is not drawn (hidden, minimised) runs no frames: the work still starts after this long.
const AFTER_PAINT_LIMIT_MS = 250;

function afterPaint(fn: () => void): void {
  if (typeof requestAnimationFrame === 'undefined') return fn();
  let done = false;
  const run = () => {
    if (done) return;
    done = true;
    fn();
  };
  globalThis.setTimeout(run, AFTER_PAINT_LIMIT_MS);
  requestAnimationFrame(() => globalThis.setTimeout(run, 0));
}

export function browserDeps(overrides: Partial<PageDeps> = {}): PageDeps {
  return {
    invoke: bridge.invoke,
    listen: bridge.listen,
    openUrl: bridge.openUrl,
    startDragging: bridge.appWindow.startDragging,
    readClipboard: bridge.clipboard.readText,
    writeClipboard: bridge.clipboard.writeText,
    updater: bridge.updater,
    relaunch: bridge.relaunch,
    store: browserStore,
    timers: {
      setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
      clearTimeout: (h) => globalThis.clearTimeout(h as number),
      setInterval: (fn, ms) => globalThis.setInterval(fn, ms),
      clearInterval: (h) => globalThis.clearInterval(h as number),
    },
    now: () => Date.now(),
    clock: () => performance.now(),
    random: () => Math.random(),
    keyTarget: typeof window === 'undefined' ? null : window,
    root: typeof document === 'undefined' ? null : document.documentElement,
    parseItemText,
    afterPaint,
    ...overrides,
  };
}
