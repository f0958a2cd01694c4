import { describe, expect, it, vi } from 'vitest';
import { STORAGE_KEYS as K } from '../settings/storage';
import type { BridgeEvent } from '../bridge';
import { EVENTS } from '../commands';
import { itemText } from '../item/__fixtures__';
import { fakeInvoke, feedReply, type Handler, harness, useFakeTimers } from './__support__/harness';
import { projectVersion } from '../../../tools/project-version.mjs';

useFakeTimers();

describe('start-up', () => {
  it('first start with empty storage: defaults applied and stored, then the first build of the sorted list', async () => {
    const h = harness();
    h.page.start();
    expect(h.page.shell.uiScale).toBe(115);
    expect(h.root.style.fontSize).toBe('18.4px');
    expect(h.store.getItem(K.uiScale)).toBe('115');
    expect(h.store.getItem(K.activeBuild)).toBe('druid/frost-wolf');
    expect(h.store.getItem(K.activeStage)).toBe('60');
    expect(h.page.feeds.feedsLoading).toBe(true);
    expect(h.calls[0]).toEqual(['load_tarvik_feeds', { forceRefresh: false }]);

    await vi.runAllTimersAsync();
    expect(h.page.feeds.feedsLoading).toBe(false);
    expect(h.page.feeds.builds.map((b) => b.key)).toEqual(['ranger/lightning-arrow', 'witch/blood-mage']);
    expect(h.page.build.activeBuildKey).toBe('ranger/lightning-arrow');
    expect(h.store.getItem(K.activeBuild)).toBe('ranger/lightning-arrow');
    expect(h.page.feeds.poe2Dir).toBe('/docs/PoE2');
    expect(h.page.feeds.clientLogPath).toBe('/games/Client.txt');
    expect(h.page.feeds.economy).toEqual(feedReply.economy);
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
    h.page.start();
    // Every write happened after the values were read: the stored text was the restored one.
    expect(written).toEqual([
      [K.uiScale, '130'],
      [K.activeBuild, 'witch/blood-mage'],
      [K.activeStage, '30'],
    ]);
    expect(h.root.style.fontSize).toBe('20.8px');
    expect([h.page.build.activeBuildKey, h.page.build.activeStage]).toEqual(['witch/blood-mage', 30]);
    expect([h.page.shell.hideoutHotkeyOn, h.page.shell.alwaysOnTop]).toEqual([true, true]);
    expect(h.calls.slice(0, 3)).toEqual([
      ['set_hideout_hotkey', { enabled: true }],
      ['set_always_on_top', { pinned: true }],
      ['load_tarvik_feeds', { forceRefresh: false }],
    ]);
  });

  it('a rejected F5 or pin command at start leaves the switches on', async () => {
    const h = harness(
      { [K.hideoutHotkey]: '1', [K.alwaysOnTop]: '1' },
      {
        invoke: fakeInvoke(async (cmd) => {
          if (cmd.startsWith('set_')) throw 'window request failed';
          return null;
        }),
      },
    );
    h.page.start();
    await vi.runAllTimersAsync();
    expect([h.page.shell.hideoutHotkeyOn, h.page.shell.alwaysOnTop]).toEqual([true, true]);
  });

  it('subscribes to the eight events in order and stops every subscription at tear-down', async () => {
    const order: string[] = [];
    let releaseLast: (() => void) | undefined;
    const h = harness(
      {},
      {
        listen: <T>(event: string, handler: (e: BridgeEvent<T>) => void) => {
          order.push(event);
          h.handlers.set(event, handler as Handler);
          const stop = () => h.unlistened.push(event);
          if (event === 'deep-link-sync') return new Promise<() => void>((r) => (releaseLast = () => r(stop)));
          return Promise.resolve(stop);
        },
      },
    );
    h.page.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(order).toEqual([...EVENTS]);
    h.page.stop();
    expect(h.unlistened).toHaveLength(7);
    // A subscription that completes after tear-down is stopped at once.
    releaseLast!();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.unlistened).toContain('deep-link-sync');
  });

  it('tear-down stops the hint, update and countdown timers', async () => {
    const check = vi.fn(async () => null);
    const h = harness({}, { updater: { check, downloadAndInstall: async () => {} } });
    h.page.start();
    h.page.shell.showHint('hello');
    h.page.cooldown.startCooldownCountdown(5);
    h.page.stop();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(check).not.toHaveBeenCalled();
    expect(h.page.shell.hintText).toBe('hello');
    expect(h.page.cooldown.cooldownSecs).toBe(5);
  });

  it('runs the silent update check 2.5 s after start', async () => {
    const check = vi.fn(async () => ({ version: '0.3.4', currentVersion: '0.3.3' }));
    const h = harness({}, { updater: { check, downloadAndInstall: async () => {} } });
    h.page.start();
    await vi.advanceTimersByTimeAsync(2400);
    expect(check).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(200);
    expect(check).toHaveBeenCalledTimes(1);
    expect(h.page.update.availableUpdate?.version).toBe('0.3.4');
  });
});

describe('events', () => {
  async function started(init: Record<string, string> = {}) {
    const h = harness(init);
    h.page.start();
    await vi.runAllTimersAsync();
    return h;
  }

  it('zone-changed sets the header line and keeps the old log path for an empty one', async () => {
    const h = harness();
    h.feeds.reply = { ...feedReply, build_weights: [] };
    h.page.start();
    await vi.runAllTimersAsync();
    expect(h.page.headerLine).toBe(`PoE2 1.0 · 27 Builds · v${projectVersion()}`);
    h.emit('zone-changed', { zone: 'Clearfell', area_level: 2, log_path: '' });
    expect(h.page.headerLine).toBe('Clearfell · Lv 2 · 27 Builds');
    expect(h.page.feeds.clientLogPath).toBe('/games/Client.txt');
    h.emit('zone-changed', { zone: 'Clearfell', area_level: null, log_path: '/other/Client.txt' });
    expect(h.page.headerLine).toBe('Clearfell · 27 Builds');
    expect(h.page.feeds.clientLogPath).toBe('/other/Client.txt');
  });

  it('routes the view events, the hint and refresh', async () => {
    const h = await started();
    h.emit('open-dump-bar');
    expect(h.page.shell.view).toBe('dump');
    h.emit('open-appraiser');
    expect(h.page.shell.view).toBe('appraise');
    h.emit('appraise-hint', 'Hover an item first');
    expect(h.page.shell.hintText).toBe('Hover an item first');
    h.emit('refresh-feeds');
    expect(h.calls.at(-1)).toEqual(['load_tarvik_feeds', { forceRefresh: true }]);
  });

  it('hands item texts and deep links to the views', async () => {
    const h = await started();
    const appraise = vi.fn();
    const deepLink = vi.fn();
    vi.spyOn(h.page.appraisal, 'appraiseText').mockImplementation(appraise);
    vi.spyOn(h.page, 'handleDeepLink').mockImplementation(deepLink);
    h.emit('appraise-item', 'Item Class: Rings\nRarity: Rare');
    h.emit('deep-link-sync', 'tarvik://sync?build=druid/frost-wolf');
    expect(appraise).toHaveBeenCalledWith('Item Class: Rings\nRarity: Rare');
    expect(deepLink).toHaveBeenCalledWith('tarvik://sync?build=druid/frost-wolf');
  });

  it('an item arriving while another view is shown is appraised and switches to the appraisal', async () => {
    const h = await started();
    h.page.shell.show('shop');
    h.emit('appraise-item', itemText('rare-ring-plain'));
    expect(h.page.shell.view).toBe('appraise');
    expect(h.page.appraisal.currentAppraisal?.item.rarity).toBe('Rare');
    expect(h.page.appraisal.history).toHaveLength(1);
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
    vi.spyOn(h.page.appraisal, 'appraiseText').mockImplementation(appraise);
    vi.spyOn(h.page, 'handleDeepLink').mockImplementation(deepLink);
    expect(() => h.emit(event, payload)).not.toThrow();
    expect(appraise).not.toHaveBeenCalled();
    expect(deepLink).not.toHaveBeenCalled();
    expect([h.page.shell.hintText, h.page.zone.zoneName, h.page.weapon.savedWeapon]).toEqual(['', '', null]);
  });

  it('save-equipped-weapon keeps only an item with weapon stats, and a restart parses it again', async () => {
    const h = harness();
    h.page.start();
    h.emit('save-equipped-weapon', itemText('rare-ring-plain'));
    h.emit('save-equipped-weapon', 'not an item');
    expect(h.page.weapon.savedWeapon).toBeNull();
    expect(h.store.getItem(K.equippedWeapon)).toBeNull();
    const bow = itemText('rare-bow-advanced');
    h.emit('save-equipped-weapon', `\n  ${bow}\n`);
    expect(h.page.weapon.savedWeapon?.weaponStats).not.toBeNull();
    expect(h.store.getItem(K.equippedWeapon)).toBe(bow.trim());

    const again = harness({ [K.equippedWeapon]: bow.trim() });
    again.page.start();
    expect(again.page.weapon.savedWeapon?.raw).toBe(bow.trim());
    const stale = harness({ [K.equippedWeapon]: 'text of another version' });
    stale.page.start();
    expect(stale.page.weapon.savedWeapon).toBeNull();
  });
});
