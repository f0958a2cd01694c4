// A page state on stand-ins of the browser and the native side, for the state tests: a memory store, a
// recorded bridge with a feed reply the test can change, and the event handlers to emit into.
import { afterEach, beforeEach, vi } from 'vitest';
import type { BridgeEvent } from '../../bridge';
import { browserDeps, type PageDeps } from '../deps';
import { PageState } from '../page.svelte';
import type { KeyValueStore } from '../../settings/storage';

export type Handler = (e: BridgeEvent<unknown>) => void;

export class MemoryStore implements KeyValueStore {
  values = new Map<string, string>();
  failWrites = false;
  writes: string[] = [];
  constructor(init: Record<string, string> = {}) {
    for (const [k, v] of Object.entries(init)) this.values.set(k, v);
  }
  getItem(key: string) {
    return this.values.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.writes.push(key);
    if (this.failWrites) throw new Error('QuotaExceededError');
    this.values.set(key, value);
  }
  removeItem(key: string) {
    this.values.delete(key);
  }
}

export interface Harness {
  page: PageState;
  store: MemoryStore;
  calls: Array<[string, unknown]>;
  handlers: Map<string, Handler>;
  unlistened: string[];
  root: { style: { fontSize: string } };
  feeds: { reply: unknown; reject?: string };
  emit(event: string, payload?: unknown): void;
}

export const feedReply = {
  build_weights: {
    builds: [
      { key: 'witch/blood-mage', slug: 'blood-mage', title: 'Blood Mage', top_score: 80 },
      { key: 'ranger/lightning-arrow', slug: 'lightning-arrow', title: 'Lightning Arrow', top_score: 91 },
    ],
  },
  economy: { meta: { divine_ex: 201.6, league: 'Standard' } },
  anoints: { anoints: [], emotions: [] },
  from_cache: false,
  poe2_dir: '/docs/PoE2',
  client_log_path: '/games/Client.txt',
  detected_build: null,
};

export function harness(init: Record<string, string> = {}, overrides: Partial<PageDeps> = {}): Harness {
  const store = new MemoryStore(init);
  const calls: Array<[string, unknown]> = [];
  const handlers = new Map<string, Handler>();
  const unlistened: string[] = [];
  const root = { style: { fontSize: '' } };
  const feeds: Harness['feeds'] = { reply: structuredClone(feedReply) };
  const deps = browserDeps({
    store: () => store,
    keyTarget: null,
    root,
    async invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
      calls.push([cmd, args]);
      if (cmd === 'load_tarvik_feeds') {
        if (feeds.reject !== undefined) throw feeds.reject;
        return structuredClone(feeds.reply) as T;
      }
      return null as T;
    },
    async listen<T>(event: string, handler: (e: BridgeEvent<T>) => void) {
      handlers.set(event, handler as Handler);
      return () => unlistened.push(event);
    },
    updater: { check: async () => null, downloadAndInstall: async () => {} },
    ...overrides,
  });
  const page = new PageState(deps);
  return {
    page,
    store,
    calls,
    handlers,
    unlistened,
    root,
    feeds,
    emit: (event, payload = null) => handlers.get(event)?.({ event, id: 1, payload }),
  };
}

/** A bridge `invoke` from a plain function of the command name and arguments. */
export function fakeInvoke(fn: (cmd: string, args: Record<string, unknown>) => Promise<unknown>): PageDeps['invoke'] {
  return ((cmd: string, args: Record<string, unknown> = {}) => fn(cmd, args)) as PageDeps['invoke'];
}

/** Every test of the calling file runs on fake timers. */
export function useFakeTimers(): void {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });
}
