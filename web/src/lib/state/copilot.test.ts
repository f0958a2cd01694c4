import { describe, expect, it, vi } from 'vitest';
import { itemText } from '../item/__fixtures__';
import { NO_DETECTION_TEXT } from './copilot.svelte';
import { STORAGE_KEYS as K } from '../settings/storage';
import { fakeInvoke, harness, useFakeTimers } from './__support__/harness';

// The saved weapon's best build fit, set by each test.
const fit = vi.hoisted(() => ({ best: null as null | { key: string; score: number } }));
vi.mock('../item/appraise', async (original) => {
  const real = await original<typeof import('../item/appraise')>();
  return {
    ...real,
    appraiseItem: (item: never, builds: { key: string }[], economy: never) => {
      const a = real.appraiseItem(item, builds as never, economy);
      const preset = builds.find((b) => b.key === fit.best?.key);
      return { ...a, best: preset && fit.best ? { ...a.best, preset, score: fit.best.score } : null };
    },
  };
});

useFakeTimers();

const build = (key: string, title: string, top_score: number) => {
  const [class_slug, slug] = key.split('/');
  return { key, slug, class_slug, class_name: class_slug, title, top_score };
};
const builds = [build('druid/frost-wolf', 'Frost Wolf', 90), build('witch/blood-mage', 'Blood Mage', 80), build('ranger/frost-wolf', 'Lightning Arrow', 70)];
const feeds = { build_weights: builds, economy: null, anoints: null, from_cache: false, poe2_dir: '/docs', detected_build: null };

interface Native {
  detect?: () => Promise<unknown>;
  sync?: (args: Record<string, unknown>) => Promise<unknown>;
  feeds?: () => Promise<unknown>;
}

/** A page whose native side answers the co-pilot's commands as `native` says; every call is recorded. */
function copilotPage(native: Native = {}, init: Record<string, string> = {}) {
  const calls: Array<[string, Record<string, unknown>]> = [];
  const h = harness(init, {
    invoke: fakeInvoke(async (cmd, args) => {
      calls.push([cmd, args]);
      if (cmd === 'load_tarvik_feeds') return native.feeds ? native.feeds() : structuredClone(feeds);
      if (cmd === 'detect_active_build') return native.detect ? native.detect() : null;
      if (cmd === 'sync_build_to_poe2') return native.sync ? native.sync(args) : { filter_path: '/f', build_path: '/b', poe2_dir: '/docs/PoE2' };
      return null;
    }),
  });
  const syncs = () => calls.filter(([c]) => c === 'sync_build_to_poe2').map(([, a]) => a);
  return { ...h, calls, syncs };
}

async function started(p: ReturnType<typeof copilotPage>) {
  p.page.start();
  await vi.runAllTimersAsync();
  return p;
}

describe('build sync', () => {
  it('sends the build, the stage and always a model; the reply decides the message and the folder', async () => {
    const p = await started(copilotPage());
    p.page.build.setActiveStage(30);
    const run = p.page.copilot.syncBuild();
    expect(p.page.copilot.syncing).toBe(true);
    await run;
    expect(p.syncs()).toEqual([{ classSlug: 'druid', slug: 'frost-wolf', stageLevel: 30, modelSlug: 'tarvik' }]);
    expect(p.page.copilot.syncMessage).toBe('Synced Loot Filter + Lv 30 .build directly into PoE2!');
    expect(p.page.feeds.poe2Dir).toBe('/docs/PoE2');
    expect(p.page.copilot.syncing).toBe(false);

    const filterOnly = await started(copilotPage({ sync: async () => ({ filter_path: '/f', build_path: null, poe2_dir: '/d' }) }));
    await filterOnly.page.copilot.syncBuild('witch/blood-mage', 60, 'budget');
    expect(filterOnly.syncs()[0].modelSlug).toBe('budget');
    expect(filterOnly.page.copilot.syncMessage).toBe('Synced Tarvik-witch-blood-mage.filter directly into PoE2!');
  });

  it.each([
    ['its text', 'Failed to write /docs/x.filter: disk full', 'Failed to write /docs/x.filter: disk full'],
    ['the fallback for an empty text', '', 'Failed syncing files'],
  ])('a rejection shows %s, keeps the folder and is not retried', async (_n, text, shown) => {
    const p = await started(copilotPage({ sync: async () => Promise.reject(text) }));
    await p.page.copilot.syncBuild();
    await vi.runAllTimersAsync();
    expect([p.page.copilot.syncError, p.page.copilot.syncMessage, p.page.feeds.poe2Dir]).toEqual([shown, '', '/docs']);
    expect(p.syncs()).toHaveLength(1);
  });

  it('does nothing for a key that names no build', async () => {
    const p = await started(copilotPage());
    await p.page.copilot.syncBuild('Druid/Frost-Wolf');
    expect(p.syncs()).toEqual([]);
  });
});

describe('sync links', () => {
  it.each([
    ['no lvl: stage 60', 'tarvik://sync?build=witch/blood-mage', 60, { classSlug: 'witch', slug: 'blood-mage', stageLevel: 60, modelSlug: 'tarvik' }],
    ['lvl 50 keeps the stage', 'tarvik://sync?build=blood-mage&lvl=50', 15, { classSlug: 'witch', slug: 'blood-mage', stageLevel: 15, modelSlug: 'tarvik' }],
    ['a model', 'tarvik://sync?build=blood-mage&lvl=45&model=budget', 45, { classSlug: 'witch', slug: 'blood-mage', stageLevel: 45, modelSlug: 'budget' }],
    ['slug before the later key', 'tarvik://sync?build=frost-wolf', 60, { classSlug: 'druid', slug: 'frost-wolf' }],
  ])('%s', async (_n, url, stage, sent) => {
    const p = await started(copilotPage({}, { [K.activeStage]: '15' }));
    p.emit('deep-link-sync', url);
    await vi.runAllTimersAsync();
    expect(p.page.shell.view).toBe('sync');
    expect(p.page.build.activeStage).toBe(stage);
    expect(p.syncs()).toHaveLength(1);
    expect(p.syncs()[0]).toMatchObject(sent);
    expect(p.page.build.activeBuildKey).toBe(`${sent.classSlug}/${sent.slug}`);
  });

  it.each([
    ['a build in other letter case', 'tarvik://sync?build=Witch/Blood-Mage'],
    ['no build', 'tarvik://sync?lvl=45'],
    ['a text that is no address', 'blood-mage'],
    ['a path-like model', 'tarvik://sync?build=blood-mage&model=../../x'],
  ])('ignores %s', async (_n, url) => {
    const p = await started(copilotPage());
    p.emit('deep-link-sync', url);
    await vi.runAllTimersAsync();
    expect([p.page.shell.view, p.page.build.activeBuildKey, p.syncs()]).toEqual(['appraise', 'druid/frost-wolf', []]);
  });

  it('a link before the build list waits for it; the last such link wins', async () => {
    let answer: (v: unknown) => void = () => {};
    const p = copilotPage({ feeds: () => new Promise((r) => (answer = r)) });
    p.page.start();
    await vi.advanceTimersByTimeAsync(0);
    p.emit('deep-link-sync', 'tarvik://sync?build=druid/frost-wolf&lvl=30');
    p.emit('deep-link-sync', 'tarvik://sync?build=blood-mage&lvl=45');
    p.emit('deep-link-sync', 'not a link');
    expect(p.syncs()).toEqual([]);
    answer(structuredClone(feeds));
    await vi.runAllTimersAsync();
    expect(p.syncs()).toEqual([{ classSlug: 'witch', slug: 'blood-mage', stageLevel: 45, modelSlug: 'tarvik' }]);
    expect([p.page.shell.view, p.page.build.activeBuildKey]).toEqual(['sync', 'witch/blood-mage']);
  });

  describe('a link that comes before the build list', () => {
    const IGNORED = 'Link for blood-mage ignored: the build list is not loaded';
    /** A page whose feed loads answer when the test says; the first link comes at once after start. */
    function waitingPage() {
      const loads: Array<{ ok: (v: unknown) => void; fail: (e: unknown) => void }> = [];
      const p = copilotPage({ feeds: () => new Promise((ok, fail) => loads.push({ ok, fail })) }, { [K.activeStage]: '15' });
      p.page.start();
      return { p, loads };
    }
    const outcome = (p: ReturnType<typeof copilotPage>) => [p.syncs().length, p.page.shell.view, p.page.copilot.syncError, p.page.build.activeStage];

    it('is acted on when the start-up load brings the list in time', async () => {
      const { p, loads } = waitingPage();
      await vi.advanceTimersByTimeAsync(0);
      p.emit('deep-link-sync', 'tarvik://sync?build=blood-mage&lvl=45');
      await vi.advanceTimersByTimeAsync(59_000);
      expect(outcome(p)).toEqual([0, 'appraise', '', 15]);
      loads[0].ok(structuredClone(feeds));
      await vi.advanceTimersByTimeAsync(0);
      expect(outcome(p)).toEqual([1, 'sync', '', 45]);
    });

    it.each([
      ['the start-up load takes too long', async (w: ReturnType<typeof waitingPage>) => void (await vi.advanceTimersByTimeAsync(60_000))],
      ['the start-up load fails', async (w: ReturnType<typeof waitingPage>) => w.loads[0].fail('Failed to fetch build-weights.json: timed out')],
      ['the start-up load brings no builds', async (w: ReturnType<typeof waitingPage>) => w.loads[0].ok({ ...structuredClone(feeds), build_weights: [] })],
    ])('is dropped with a message when %s, and a later list does not bring it back', async (_n, end) => {
      const w = waitingPage();
      await vi.advanceTimersByTimeAsync(0);
      w.p.emit('deep-link-sync', 'tarvik://sync?build=blood-mage&lvl=45');
      await end(w);
      await vi.advanceTimersByTimeAsync(0);
      expect(outcome(w.p)).toEqual([0, 'sync', IGNORED, 15]);
      // Minutes later a Refresh brings the list: nothing is synced, the stage stays.
      await vi.advanceTimersByTimeAsync(180_000);
      w.p.page.shell.show('appraise');
      const refresh = w.p.page.feeds.loadFeeds(true);
      w.loads.at(-1)!.ok(structuredClone(feeds));
      await refresh;
      expect(outcome(w.p)).toEqual([0, 'appraise', IGNORED, 15]);
    });

    it('once start-up is over, is dropped at once; a link after the list came is acted on', async () => {
      const w = waitingPage();
      await vi.advanceTimersByTimeAsync(0);
      w.loads[0].fail('offline');
      await vi.advanceTimersByTimeAsync(0);
      w.p.emit('deep-link-sync', 'tarvik://sync?build=blood-mage');
      expect(outcome(w.p)).toEqual([0, 'sync', IGNORED, 15]);
      const refresh = w.p.page.feeds.loadFeeds(true);
      w.loads.at(-1)!.ok(structuredClone(feeds));
      await refresh;
      w.p.emit('deep-link-sync', 'tarvik://sync?build=blood-mage&lvl=30');
      await vi.advanceTimersByTimeAsync(0);
      expect(outcome(w.p)).toEqual([1, 'sync', '', 30]);
    });
  });

  it('a second link during a sync starts a second sync; each shows its own outcome', async () => {
    const replies: Array<{ ok: (v: unknown) => void; fail: (e: unknown) => void }> = [];
    const p = await started(copilotPage({ sync: () => new Promise((ok, fail) => replies.push({ ok, fail })) }));
    p.emit('deep-link-sync', 'tarvik://sync?build=frost-wolf&lvl=30');
    p.emit('deep-link-sync', 'tarvik://sync?build=blood-mage&lvl=45');
    await vi.advanceTimersByTimeAsync(0);
    expect(p.syncs().map((a) => a.slug)).toEqual(['frost-wolf', 'blood-mage']);
    replies[0].fail('Failed to download Tarvik-druid-frost-wolf.filter: 404 Not Found');
    await vi.advanceTimersByTimeAsync(0);
    expect(p.page.copilot.syncError).toBe('Failed to download Tarvik-druid-frost-wolf.filter: 404 Not Found');
    expect(p.page.copilot.syncing).toBe(true);
    replies[1].ok({ filter_path: '/f', build_path: '/b', poe2_dir: '/d' });
    await vi.advanceTimersByTimeAsync(0);
    expect(p.page.copilot.syncMessage).toBe('Synced Loot Filter + Lv 45 .build directly into PoE2!');
    expect(p.page.copilot.syncing).toBe(false);
  });
});

describe("the player's pick and detection", () => {
  const detectedInReply = (detected_build: unknown) => async () => ({ ...structuredClone(feeds), detected_build });
  const bloodMage = { slug_hint: 'blood-mage', stage_level: 45, source: 'BuildPlanner' };
  /** The same storage in a new page: the program started again. */
  const restart = (p: ReturnType<typeof copilotPage>, native: Native) => started(copilotPage(native, Object.fromEntries(p.store.values)));
  const state = (p: ReturnType<typeof copilotPage>) => [p.page.build.activeBuildKey, p.page.build.choice, p.store.getItem(K.myBuild)];

  it('a detection fills in while nothing is picked; a picked build stays picked across a restart', async () => {
    const native = { feeds: detectedInReply(bloodMage) };
    const first = await started(copilotPage(native));
    expect(state(first)).toEqual(['witch/blood-mage', { kind: 'detected', source: 'BuildPlanner' }, null]);
    expect(first.page.copilot.detectMessage).toBe('Auto-detected from BuildPlanner.');

    first.page.copilot.pickBuild('ranger/frost-wolf');
    expect(state(first)).toEqual(['ranger/frost-wolf', { kind: 'pick' }, 'ranger/frost-wolf']);
    // A Refresh brings the same detection: it no longer replaces the pick.
    await first.page.feeds.loadFeeds(true);
    expect(state(first)).toEqual(['ranger/frost-wolf', { kind: 'pick' }, 'ranger/frost-wolf']);

    const again = await restart(first, native);
    expect(state(again)).toEqual(['ranger/frost-wolf', { kind: 'pick' }, 'ranger/frost-wolf']);
    expect([again.page.build.activeStage, again.page.copilot.detectMessage]).toEqual([45, '']);
  });

  it('syncing a detected build makes it the pick', async () => {
    const native = { feeds: detectedInReply(bloodMage) };
    const p = await started(copilotPage(native));
    await p.page.copilot.syncBuild();
    expect(state(p)).toEqual(['witch/blood-mage', { kind: 'pick' }, 'witch/blood-mage']);
    p.emit('deep-link-sync', 'tarvik://sync?build=druid/frost-wolf');
    await vi.runAllTimersAsync();
    const again = await restart(p, native);
    expect(state(again)).toEqual(['druid/frost-wolf', { kind: 'pick' }, 'druid/frost-wolf']);
  });

  it('returning to detection drops the pick, detects at once, and detection fills in after a restart', async () => {
    const native = { feeds: detectedInReply(bloodMage), detect: async () => ({ build_key: 'druid/frost-wolf', source: 'Tarvik-druid-frost-wolf.filter' }) };
    const p = await started(copilotPage(native, { [K.myBuild]: 'ranger/frost-wolf', [K.activeBuild]: 'ranger/frost-wolf' }));
    expect(state(p)).toEqual(['ranger/frost-wolf', { kind: 'pick' }, 'ranger/frost-wolf']);
    await p.page.copilot.returnToDetection();
    expect(state(p)).toEqual(['druid/frost-wolf', { kind: 'detected', source: 'Tarvik-druid-frost-wolf.filter' }, null]);
    const again = await restart(p, native);
    expect(state(again)).toEqual(['witch/blood-mage', { kind: 'detected', source: 'BuildPlanner' }, null]);
  });

  it.each([
    ['any stored text counts as a pick', { [K.myBuild]: '1' }, 'druid/frost-wolf', { kind: 'pick' }],
    ['an empty text does not', { [K.myBuild]: '' }, 'witch/blood-mage', { kind: 'detected', source: 'BuildPlanner' }],
  ])('%s', async (_n, init, key, choice) => {
    const p = await started(copilotPage({ feeds: detectedInReply(bloodMage) }, init));
    expect([p.page.build.activeBuildKey, p.page.build.choice]).toEqual([key, choice]);
  });

  it('Auto-Detect that finds nothing keeps the pick', async () => {
    const p = await started(copilotPage({ detect: async () => null }, { [K.myBuild]: 'witch/blood-mage', [K.activeBuild]: 'witch/blood-mage' }));
    await p.page.copilot.autoDetectBuild();
    expect(state(p)).toEqual(['witch/blood-mage', { kind: 'pick' }, 'witch/blood-mage']);
  });
});

describe('Auto-Detect', () => {
  const bow = itemText('weapon-bow-saved');

  it('takes the game files first, with their stage', async () => {
    const p = await started(copilotPage({ detect: async () => ({ slug_hint: 'blood-mage', stage_level: 45, source: 'BuildPlanner' }) }));
    p.page.copilot.openPicker();
    await p.page.copilot.autoDetectBuild();
    expect([p.page.build.activeBuildKey, p.page.build.activeStage]).toEqual(['witch/blood-mage', 45]);
    expect(p.page.copilot.detectMessage).toBe('Auto-detected Blood Mage from BuildPlanner.');
    expect(p.page.copilot.pickerOpen).toBe(false);
  });

  it.each([
    ['a best fit of 34: no detection', 34, null, 60, NO_DETECTION_TEXT],
    ['35 without a zone keeps the stage', 35, null, 60, 'Auto-detected Blood Mage from Equipped weapon (Gemini Bow).'],
    ['35 with area level 40 gives stage 45', 35, 40, 45, 'Auto-detected Blood Mage from Equipped weapon (Gemini Bow).'],
  ])('falls back to the saved weapon: %s', async (_n, score, areaLevel, stage, message) => {
    fit.best = { key: 'witch/blood-mage', score };
    const p = await started(copilotPage({ detect: async () => Promise.reject('no folder') }, { [K.equippedWeapon]: bow }));
    if (areaLevel !== null) p.emit('zone-changed', { zone: 'Azak Bog', area_level: areaLevel, log_path: '' });
    await p.page.copilot.autoDetectBuild();
    expect(p.page.weapon.savedWeapon?.baseName).toBe('Gemini Bow');
    expect(p.page.copilot.detectMessage).toBe(message);
    expect(p.page.build.activeStage).toBe(stage);
    expect(p.page.copilot.pickerOpen).toBe(score < 35);
    expect(p.page.build.activeBuildKey).toBe(score < 35 ? 'druid/frost-wolf' : 'witch/blood-mage');
  });

  it.each([
    ['a list', ['witch/blood-mage']],
    ['a text', 'witch/blood-mage'],
    ['an unknown build', { build_key: 'x/y' }],
  ])('a reply that is %s is no detection', async (_n, reply) => {
    const p = await started(copilotPage({ detect: async () => reply }));
    await p.page.copilot.autoDetectBuild();
    expect(p.page.copilot.detectMessage).toBe(NO_DETECTION_TEXT);
    expect(p.page.build.activeBuildKey).toBe('druid/frost-wolf');
  });
});

describe('campaign bonuses and the zone', () => {
  it('the banner follows the zone, ticking stores the list and towns empty it', async () => {
    const p = await started(copilotPage({}, { [K.campaignDone]: '["quest-99-unknown"]' }));
    expect(p.page.pendingZoneBonuses).toEqual([]);
    p.emit('zone-changed', { zone: 'The Halls of the Dead', area_level: 52, log_path: '' });
    expect(p.page.pendingZoneBonuses.map((b) => b.id)).toEqual(['quest-18-tawhoa-s-test', 'quest-19-tasalio-s-test', 'quest-20-ngamahu-s-test']);
    p.page.campaign.toggleCampaignDone('quest-19-tasalio-s-test');
    expect(p.page.pendingZoneBonuses).toHaveLength(2);
    expect(p.store.getItem(K.campaignDone)).toBe('["quest-99-unknown","quest-19-tasalio-s-test"]');
    p.emit('zone-changed', { zone: 'Clearfell Encampment', area_level: 15, log_path: '' });
    expect(p.page.pendingZoneBonuses).toEqual([]);
  });

  it('a failed write keeps the ticks in memory; a stored list that is no array restores none', async () => {
    const p = await started(copilotPage({}, { [K.campaignDone]: '{"quest-1-beira":true}' }));
    expect(p.page.campaign.campaignDone).toEqual([]);
    p.store.failWrites = true;
    p.page.campaign.toggleCampaignDone('quest-1-beira');
    expect(p.page.campaign.campaignDone).toEqual(['quest-1-beira']);
  });
});

describe('the stash sweep', () => {
  it('copies through the shell clipboard and marks the card until 2.8 s after the copy', async () => {
    const written: string[] = [];
    const h = harness({}, { writeClipboard: async (t: string) => void written.push(t) });
    await h.page.sweep.copySweepRegex('salvage', '"sockets:|quality:"');
    expect([written, h.page.sweep.copiedSweepId]).toEqual([['"sockets:|quality:"'], 'salvage']);
    await vi.advanceTimersByTimeAsync(2799);
    expect(h.page.sweep.copiedSweepId).toBe('salvage');
    await vi.advanceTimersByTimeAsync(1);
    expect(h.page.sweep.copiedSweepId).toBe('');
  });
});
