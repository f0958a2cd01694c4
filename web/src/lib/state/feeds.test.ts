import { describe, expect, it, vi } from 'vitest';
import { STORAGE_KEYS as K } from '../settings/storage';
import { feedReply, harness, useFakeTimers } from './__support__/harness';

useFakeTimers();

describe('loadFeeds', () => {
  it('a failed refresh keeps the documents of the last good reply and shows the failure', async () => {
    const h = harness();
    h.page.start();
    await vi.runAllTimersAsync();
    h.feeds.reject = 'Failed to download economy-live.json: 503 Service Unavailable';
    const load = h.page.feeds.loadFeeds(true);
    expect(h.page.feeds.feedsError).toBe('');
    expect(h.page.feeds.feedsLoading).toBe(true);
    await load;
    expect(h.page.feeds.feedsError).toBe('Failed to download economy-live.json: 503 Service Unavailable');
    expect(h.page.feeds.feedsLoading).toBe(false);
    expect(h.page.feeds.builds).toHaveLength(2);
    expect(h.page.feeds.economy).toEqual(feedReply.economy);

    h.feeds.reject = '';
    await h.page.feeds.loadFeeds(true);
    expect(h.page.feeds.feedsError).toBe('Failed to load Tarvik feeds');
  });

  it('a detected build replaces the chosen one unless tarvik_my_build holds text', async () => {
    const detected = { build_key: 'WITCH/blood-mage', stage_level: 45, source: 'Tarvik-witch-blood-mage.filter' };
    const h = harness({ [K.activeBuild]: 'ranger/lightning-arrow' });
    h.feeds.reply = { ...feedReply, detected_build: detected };
    h.page.start();
    await vi.runAllTimersAsync();
    expect([h.page.build.activeBuildKey, h.page.build.activeStage]).toEqual(['witch/blood-mage', 45]);
    expect(h.page.copilot.detectMessage).toBe('Auto-detected from Tarvik-witch-blood-mage.filter.');

    const mine = harness({ [K.activeBuild]: 'ranger/lightning-arrow', [K.myBuild]: 'x' });
    mine.feeds.reply = { ...feedReply, detected_build: detected };
    mine.page.start();
    await vi.runAllTimersAsync();
    expect([mine.page.build.activeBuildKey, mine.page.build.activeStage]).toEqual(['ranger/lightning-arrow', 60]);
  });

  it('a reply missing members is taken as empty documents, never an error', async () => {
    const h = harness({ [K.activeBuild]: 'witch/blood-mage' });
    h.feeds.reply = { economy: null };
    h.page.start();
    await vi.runAllTimersAsync();
    expect(h.page.feeds.feedsError).toBe('');
    expect(h.page.feeds.builds).toEqual([]);
    expect(h.page.build.activeBuildKey).toBe('witch/blood-mage');
    expect(h.page.feeds.buildCount).toBe(27);
  });

  it('the documents-arrived hook runs after each good reply', async () => {
    const h = harness();
    const arrived = vi.fn();
    vi.spyOn(h.page, 'onFeedsReply').mockImplementation(arrived);
    h.page.start();
    await vi.runAllTimersAsync();
    expect(arrived).toHaveBeenCalledTimes(1);
  });
});
