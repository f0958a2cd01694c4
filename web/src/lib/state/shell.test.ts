import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { BridgeEvent } from '../bridge';
import { itemText } from '../item/__fixtures__';
import { PageShell, SUBSCRIBED_EVENTS, browserDeps, type ShellDeps } from './shell.svelte';
import { STORAGE_KEYS as K, type KeyValueStore } from './storage';

type Handler = (e: BridgeEvent<unknown>) => void;

class MemoryStore implements KeyValueStore {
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

interface Harness {
  shell: PageShell;
  store: MemoryStore;
  calls: Array<[string, unknown]>;
  handlers: Map<string, Handler>;
  unlistened: string[];
  root: { style: { fontSize: string } };
  feeds: { reply: unknown; reject?: string };
  emit(event: string, payload?: unknown): void;
}

const feedReply = {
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

function harness(init: Record<string, string> = {}, overrides: Partial<ShellDeps> = {}): Harness {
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
  const shell = new PageShell(deps);
  return {
    shell,
    store,
    calls,
    handlers,
    unlistened,
    root,
    feeds,
    emit: (event, payload = null) => handlers.get(event)?.({ event, id: 1, payload }),
  };
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('start-up', () => {
  it('first start with empty storage: defaults applied and stored, then the first build of the sorted list', async () => {
    const h = harness();
    h.shell.start();
    expect(h.shell.uiScale).toBe(115);
    expect(h.root.style.fontSize).toBe('18.4px');
    expect(h.store.getItem(K.uiScale)).toBe('115');
    expect(h.store.getItem(K.activeBuild)).toBe('druid/frost-wolf');
    expect(h.store.getItem(K.activeStage)).toBe('60');
    expect(h.shell.feedsLoading).toBe(true);
    expect(h.calls[0]).toEqual(['load_tarvik_feeds', { forceRefresh: false }]);

    await vi.runAllTimersAsync();
    expect(h.shell.feedsLoading).toBe(false);
    expect(h.shell.builds.map((b) => b.key)).toEqual(['ranger/lightning-arrow', 'witch/blood-mage']);
    expect(h.shell.activeBuildKey).toBe('ranger/lightning-arrow');
    expect(h.store.getItem(K.activeBuild)).toBe('ranger/lightning-arrow');
    expect(h.shell.poe2Dir).toBe('/docs/PoE2');
    expect(h.shell.clientLogPath).toBe('/games/Client.txt');
    expect(h.shell.economy).toEqual(feedReply.economy);
  });

  it('restores stored settings and re-sends F5 and pin without writing before the restore', () => {
    const h = harness({
      [K.uiScale]: '130',
      [K.activeBuild]: 'witch/blood-mage',
      [K.activeStage]: '30',
      [K.hideoutHotkey]: '1',
      [K.alwaysOnTop]: '1',
    });
    const written: Array<[string, string | null]> = [];
    const setItem = h.store.setItem.bind(h.store);
    h.store.setItem = (k, v) => {
      written.push([k, h.store.getItem(k)]);
      setItem(k, v);
    };
    h.shell.start();
    // Every write happened after the values were read: the stored text was the restored one.
    expect(written).toEqual([
      [K.uiScale, '130'],
      [K.activeBuild, 'witch/blood-mage'],
      [K.activeStage, '30'],
    ]);
    expect(h.root.style.fontSize).toBe('20.8px');
    expect([h.shell.activeBuildKey, h.shell.activeStage]).toEqual(['witch/blood-mage', 30]);
    expect([h.shell.hideoutHotkeyOn, h.shell.alwaysOnTop]).toEqual([true, true]);
    expect(h.calls.slice(0, 3)).toEqual([
      ['set_hideout_hotkey', { enabled: true }],
      ['set_always_on_top', { pinned: true }],
      ['load_tarvik_feeds', { forceRefresh: false }],
    ]);
  });

  it('a rejected F5 or pin command at start leaves the switches on', async () => {
    const h = harness({ [K.hideoutHotkey]: '1', [K.alwaysOnTop]: '1' }, {
      invoke: async <T>(cmd: string) => {
        if (cmd.startsWith('set_')) throw 'window request failed';
        return null as T;
      },
    });
    h.shell.start();
    await vi.runAllTimersAsync();
    expect([h.shell.hideoutHotkeyOn, h.shell.alwaysOnTop]).toEqual([true, true]);
  });

  it('subscribes to the eight events in order and stops every subscription at tear-down', async () => {
    const order: string[] = [];
    let releaseLast: (() => void) | undefined;
    const h = harness({}, {
      listen: <T>(event: string, handler: (e: BridgeEvent<T>) => void) => {
        order.push(event);
        h.handlers.set(event, handler as Handler);
        const stop = () => h.unlistened.push(event);
        if (event === 'deep-link-sync') return new Promise<() => void>((r) => (releaseLast = () => r(stop)));
        return Promise.resolve(stop);
      },
    });
    h.shell.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(order).toEqual([...SUBSCRIBED_EVENTS]);
    h.shell.stop();
    expect(h.unlistened).toHaveLength(7);
    // A subscription that completes after tear-down is stopped at once.
    releaseLast!();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.unlistened).toContain('deep-link-sync');
  });

  it('tear-down stops the hint, update and countdown timers', async () => {
    const check = vi.fn(async () => null);
    const h = harness({}, { updater: { check, downloadAndInstall: async () => {} } });
    h.shell.start();
    h.shell.showHint('hello');
    h.shell.startCooldownCountdown(5);
    h.shell.stop();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(check).not.toHaveBeenCalled();
    expect(h.shell.hintText).toBe('hello');
    expect(h.shell.cooldownSecs).toBe(5);
  });

  it('runs the silent update check 2.5 s after start', async () => {
    const check = vi.fn(async () => ({ version: '0.3.4', currentVersion: '0.3.3' }));
    const h = harness({}, { updater: { check, downloadAndInstall: async () => {} } });
    h.shell.start();
    await vi.advanceTimersByTimeAsync(2400);
    expect(check).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(200);
    expect(check).toHaveBeenCalledTimes(1);
    expect(h.shell.availableUpdate?.version).toBe('0.3.4');
  });
});

describe('loadFeeds', () => {
  it('a failed refresh keeps the documents of the last good reply and shows the failure', async () => {
    const h = harness();
    h.shell.start();
    await vi.runAllTimersAsync();
    h.feeds.reject = 'Failed to download economy-live.json: 503 Service Unavailable';
    const load = h.shell.loadFeeds(true);
    expect(h.shell.feedsError).toBe('');
    expect(h.shell.feedsLoading).toBe(true);
    await load;
    expect(h.shell.feedsError).toBe('Failed to download economy-live.json: 503 Service Unavailable');
    expect(h.shell.feedsLoading).toBe(false);
    expect(h.shell.builds).toHaveLength(2);
    expect(h.shell.economy).toEqual(feedReply.economy);

    h.feeds.reject = '';
    await h.shell.loadFeeds(true);
    expect(h.shell.feedsError).toBe('Failed to load Tarvik feeds');
  });

  it('a detected build replaces the chosen one unless tarvik_my_build holds text', async () => {
    const detected = { build_key: 'WITCH/blood-mage', stage_level: 45, source: 'Tarvik-witch-blood-mage.filter' };
    const h = harness({ [K.activeBuild]: 'ranger/lightning-arrow' });
    h.feeds.reply = { ...feedReply, detected_build: detected };
    h.shell.start();
    await vi.runAllTimersAsync();
    expect([h.shell.activeBuildKey, h.shell.activeStage]).toEqual(['witch/blood-mage', 45]);
    expect(h.shell.detectMessage).toBe('Auto-detected from Tarvik-witch-blood-mage.filter.');

    const mine = harness({ [K.activeBuild]: 'ranger/lightning-arrow', [K.myBuild]: 'x' });
    mine.feeds.reply = { ...feedReply, detected_build: detected };
    mine.shell.start();
    await vi.runAllTimersAsync();
    expect([mine.shell.activeBuildKey, mine.shell.activeStage]).toEqual(['ranger/lightning-arrow', 60]);
  });

  it('a reply missing members is taken as empty documents, never an error', async () => {
    const h = harness({ [K.activeBuild]: 'witch/blood-mage' });
    h.feeds.reply = { economy: null };
    h.shell.start();
    await vi.runAllTimersAsync();
    expect(h.shell.feedsError).toBe('');
    expect(h.shell.builds).toEqual([]);
    expect(h.shell.activeBuildKey).toBe('witch/blood-mage');
    expect(h.shell.buildCount).toBe(27);
  });

  it('the documents-arrived hook runs after each good reply', async () => {
    const h = harness();
    const arrived = vi.fn();
    h.shell.hooks.feedsArrived = arrived;
    h.shell.start();
    await vi.runAllTimersAsync();
    expect(arrived).toHaveBeenCalledTimes(1);
  });
});

describe('events', () => {
  async function started(init: Record<string, string> = {}) {
    const h = harness(init);
    h.shell.start();
    await vi.runAllTimersAsync();
    return h;
  }

  it('zone-changed sets the header line and keeps the old log path for an empty one', async () => {
    const h = harness();
    h.feeds.reply = { ...feedReply, build_weights: [] };
    h.shell.start();
    await vi.runAllTimersAsync();
    expect(h.shell.headerLine).toBe('PoE2 1.0 · 27 Builds · v0.3.3');
    h.emit('zone-changed', { zone: 'Clearfell', area_level: 2, log_path: '' });
    expect(h.shell.headerLine).toBe('Clearfell · Lv 2 · 27 Builds');
    expect(h.shell.clientLogPath).toBe('/games/Client.txt');
    h.emit('zone-changed', { zone: 'Clearfell', area_level: null, log_path: '/other/Client.txt' });
    expect(h.shell.headerLine).toBe('Clearfell · 27 Builds');
    expect(h.shell.clientLogPath).toBe('/other/Client.txt');
  });

  it('routes the view events, the hint and refresh', async () => {
    const h = await started();
    h.emit('open-dump-bar');
    expect(h.shell.view).toBe('dump');
    h.emit('open-appraiser');
    expect(h.shell.view).toBe('appraise');
    h.emit('appraise-hint', 'Hover an item first');
    expect(h.shell.hintText).toBe('Hover an item first');
    h.emit('refresh-feeds');
    expect(h.calls.at(-1)).toEqual(['load_tarvik_feeds', { forceRefresh: true }]);
  });

  it('hands item texts and deep links to the views', async () => {
    const h = await started();
    const appraise = vi.fn();
    const deepLink = vi.fn();
    h.shell.hooks.appraiseText = appraise;
    h.shell.hooks.handleDeepLink = deepLink;
    h.emit('appraise-item', 'Item Class: Rings\nRarity: Rare');
    h.emit('deep-link-sync', 'tarvik://sync?build=druid/frost-wolf');
    expect(appraise).toHaveBeenCalledWith('Item Class: Rings\nRarity: Rare');
    expect(deepLink).toHaveBeenCalledWith('tarvik://sync?build=druid/frost-wolf');
  });

  it.each([
    ['appraise-item', 42],
    ['appraise-hint', { text: 'x' }],
    ['zone-changed', 'Clearfell'],
    ['zone-changed', null],
    ['zone-changed', { area_level: 3 }],
    ['save-equipped-weapon', null],
    ['deep-link-sync', ['tarvik://x']],
  ])('%s with the payload %j changes nothing', async (event, payload) => {
    const h = await started();
    const appraise = vi.fn();
    const deepLink = vi.fn();
    h.shell.hooks.appraiseText = appraise;
    h.shell.hooks.handleDeepLink = deepLink;
    expect(() => h.emit(event, payload)).not.toThrow();
    expect(appraise).not.toHaveBeenCalled();
    expect(deepLink).not.toHaveBeenCalled();
    expect([h.shell.hintText, h.shell.zoneName, h.shell.savedWeapon]).toEqual(['', '', null]);
  });

  it('save-equipped-weapon keeps only an item with weapon stats, and a restart parses it again', async () => {
    const h = harness();
    h.shell.start();
    h.emit('save-equipped-weapon', itemText('rare-ring-plain'));
    h.emit('save-equipped-weapon', 'not an item');
    expect(h.shell.savedWeapon).toBeNull();
    expect(h.store.getItem(K.equippedWeapon)).toBeNull();
    const bow = itemText('rare-bow-advanced');
    h.emit('save-equipped-weapon', `\n  ${bow}\n`);
    expect(h.shell.savedWeapon?.weaponStats).not.toBeNull();
    expect(h.store.getItem(K.equippedWeapon)).toBe(bow.trim());

    const again = harness({ [K.equippedWeapon]: bow.trim() });
    again.shell.start();
    expect(again.shell.savedWeapon?.raw).toBe(bow.trim());
    const stale = harness({ [K.equippedWeapon]: 'text of another version' });
    stale.shell.start();
    expect(stale.shell.savedWeapon).toBeNull();
  });
});

describe('operations', () => {
  it('a newer hint replaces an older one and gets its own 4.5 s', async () => {
    const h = harness();
    h.shell.showHint('first');
    await vi.advanceTimersByTimeAsync(3000);
    h.shell.showHint('second');
    await vi.advanceTimersByTimeAsync(4000);
    expect(h.shell.hintText).toBe('second');
    await vi.advanceTimersByTimeAsync(600);
    expect(h.shell.hintText).toBe('');
  });

  it('text size changes are applied and stored; a failing write still changes the value', () => {
    const h = harness({ [K.uiScale]: '145' });
    h.shell.start();
    h.shell.stepUiScale(1);
    expect(h.shell.uiScale).toBe(145);
    h.store.failWrites = true;
    h.shell.stepUiScale(-1);
    expect(h.shell.uiScale).toBe(130);
    expect(h.root.style.fontSize).toBe('20.8px');
    expect(h.store.getItem(K.uiScale)).toBe('145');
  });

  it('keys: Escape hides, Ctrl+0 resets the text size, defaults cancelled only for handled keys', () => {
    const h = harness({ [K.uiScale]: '100' });
    h.shell.start();
    const ev = (key: string, mods: Partial<KeyboardEvent> = {}) => {
      const e = { key, ctrlKey: false, metaKey: false, altKey: false, target: null, preventDefault: vi.fn(), ...mods };
      h.shell.handleKeyDown(e as unknown as KeyboardEvent);
      return e.preventDefault;
    };
    expect(ev('0', { ctrlKey: true })).toHaveBeenCalled();
    expect(h.shell.uiScale).toBe(115);
    expect(ev('Escape')).not.toHaveBeenCalled();
    expect(h.calls.at(-1)).toEqual(['hide_overlay', {}]);
    expect(ev('a', { ctrlKey: true })).not.toHaveBeenCalled();
  });

  it.each([
    ['togglePinned', 'alwaysOnTop', K.alwaysOnTop, 'set_always_on_top', 'pinned'],
    ['toggleHideoutHotkey', 'hideoutHotkeyOn', K.hideoutHotkey, 'set_hideout_hotkey', 'enabled'],
  ] as const)('%s flips, stores and sends; a rejection keeps the new value', async (op, field, key, cmd, arg) => {
    const h = harness({}, {
      invoke: async <T>(c: string, args: Record<string, unknown> = {}) => {
        h.calls.push([c, args]);
        if (c === cmd) throw 'no window';
        return null as T;
      },
    });
    await h.shell[op]();
    expect(h.shell[field]).toBe(true);
    expect(h.store.getItem(key)).toBe('1');
    expect(h.calls).toContainEqual([cmd, { [arg]: true }]);
    await h.shell[op]();
    expect(h.shell[field]).toBe(false);
    expect(h.store.getItem(key)).toBe('0');
  });

  it('window drag starts only outside buttons, fields and links', () => {
    const startDragging = vi.fn(async () => null);
    const h = harness({}, { startDragging });
    const down = (inside: string | null, button = 0) =>
      h.shell.startWindowDrag({ button, target: { closest: (sel: string) => (inside && sel.includes(inside) ? {} : null) } } as unknown as MouseEvent);
    down('button');
    down('a');
    down(null, 2);
    expect(startDragging).not.toHaveBeenCalled();
    down(null);
    expect(startDragging).toHaveBeenCalledTimes(1);
  });

  it('openExternal ignores an empty address and a failing opener', async () => {
    const openUrl = vi.fn(async () => {
      throw 'not allowed';
    });
    const h = harness({}, { openUrl });
    h.shell.openExternal('');
    expect(openUrl).not.toHaveBeenCalled();
    h.shell.openExternal('https://tarvik.gg/poe2/?utm_source=companion');
    await vi.runAllTimersAsync();
    expect(openUrl).toHaveBeenCalledWith('https://tarvik.gg/poe2/?utm_source=companion');
  });

  it('the countdown is lengthened, never shortened, and runs the pending query when it ends', async () => {
    const h = harness();
    const run = vi.fn();
    h.shell.hooks.runPendingQuery = run;
    h.shell.startCooldownCountdown(4);
    h.shell.startCooldownCountdown(2);
    expect(h.shell.cooldownSecs).toBe(4);
    h.shell.startCooldownCountdown(9.2);
    expect(h.shell.cooldownSecs).toBe(10);
    h.shell.pendingQuery = { query: {} };
    h.shell.pendingEntryId = 'e1';
    await vi.advanceTimersByTimeAsync(9000);
    expect(h.shell.cooldownSecs).toBe(1);
    expect(run).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1000);
    expect(h.shell.cooldownSecs).toBe(0);
    expect(run).toHaveBeenCalledWith({ query: {} }, 'e1');
    expect(h.shell.pendingQuery).toBeNull();
  });
});

describe('update check and install', () => {
  it.each([
    [async () => null, 'You are on the latest version of Tarvik Companion (v0.3.3).'],
    [async () => Promise.reject('network unreachable'), 'Update check unavailable right now (network unreachable).'],
    [async () => Promise.reject(''), 'Update check unavailable right now (offline).'],
  ])('with hints: %#', async (check, hint) => {
    const h = harness({}, { updater: { check, downloadAndInstall: async () => {} } });
    await h.shell.checkForUpdate(true);
    expect(h.shell.hintText).toBe(hint);
    const quiet = harness({}, { updater: { check, downloadAndInstall: async () => {} } });
    await quiet.shell.checkForUpdate(false);
    expect(quiet.shell.hintText).toBe('');
  });

  it('install shows its progress, restarts, and on failure offers the button again', async () => {
    const statuses: string[] = [];
    let fail = true;
    const relaunch = vi.fn(async () => null);
    const h = harness({}, {
      relaunch,
      updater: {
        check: async () => ({ version: '0.3.4', currentVersion: '0.3.3' }),
        downloadAndInstall: async (on) => {
          statuses.push(h.shell.updateStatus);
          if (fail) throw 'signature mismatch';
          on?.({ event: 'Finished' });
          statuses.push(h.shell.updateStatus);
        },
      },
    });
    await h.shell.checkForUpdate(false);
    await h.shell.installUpdate();
    expect([h.shell.updating, h.shell.updateStatus]).toEqual([false, 'Update failed: signature mismatch']);
    expect(relaunch).not.toHaveBeenCalled();
    fail = false;
    await h.shell.installUpdate();
    expect(statuses).toEqual(['Downloading v0.3.4...', 'Downloading v0.3.4...', 'Installing update & restarting...']);
    expect(relaunch).toHaveBeenCalledTimes(1);
  });
});
