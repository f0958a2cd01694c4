import { describe, expect, it, vi } from 'vitest';
import { tradeSearchLink } from '../item/query';
import { errorReply, listing, okReply, refusedReply, tradeHarness } from './__support__/trade-harness';
import { useFakeTimers } from './__support__/harness';

useFakeTimers();

const flush = () => vi.advanceTimersByTimeAsync(0);
const life = (mods: string[], price: number, extra: Record<string, unknown> = {}) => listing(price, 'exalted', { explicit_mods: mods, ...extra });

describe('shop search', () => {
  it('sets the link before the call, sends the shop values, and ranks the reply against the slot', async () => {
    const h = await tradeHarness();
    const shop = h.page.shop;
    expect(shop.shopSlot).not.toBeNull();
    const query = shop.currentShopQuery!;
    void shop.findBestBuys();
    expect(shop.shopSearching).toBe(true);
    expect(shop.shopTradeLink).toBe(tradeSearchLink('Conquerors of Wraeclast', query));
    expect(h.trades[0].args).toEqual({ league: 'Conquerors of Wraeclast', queryPayload: query, divineEx: 226.4, chaosEx: 8.3 });
    const wanted = shop.shopSlot!.affixes![0].label.replace('#', '50');
    h.trades[0].resolve(okReply([life(['junk line'], 5), life([wanted], 20)]));
    await flush();
    expect(shop.shopSearching).toBe(false);
    expect(shop.shopTotalMatches).toBe(14);
    expect(shop.shopTradeLink).toBe('http://127.0.0.1:47802/trade2/search/poe2/Standard/q1');
    expect(shop.shopListings.map((r) => [r.listing.amount, r.isBestBuy])).toEqual([
      [20, true],
      [5, true],
    ]);
    expect(shop.bestBuys.map((r) => r.listing.amount)).toEqual([5, 20]);
  });

  it('a rate-limited reply shows its error and starts the countdown, which ends with no new search', async () => {
    const h = await tradeHarness();
    void h.page.shop.findBestBuys();
    h.trades[0].resolve(refusedReply(3));
    await flush();
    expect(h.page.shop.shopError).toBe('Cooling down 3s to respect GGG Trade2 rate limits.');
    expect(h.page.shop.shopListings).toEqual([]);
    expect(h.page.cooldown.cooldownSecs).toBe(3);
    expect(h.page.cooldown.pendingQuery).toBeNull();
    await vi.advanceTimersByTimeAsync(5000);
    expect(h.page.cooldown.cooldownSecs).toBe(0);
    expect(h.trades).toHaveLength(1);
  });

  it.each([
    ['GGG Trade2 rate limit hit — wait ~10s and retry.', 10],
    ['Trade2 fetch returned HTTP 404 Not Found: ', null],
    ['Trade2 returned HTTP 400 Bad Request: {"error":{"code":2}}', null],
  ])('an error reply shows %j in the red box; a wait of %j s counts down', async (error, secs) => {
    const h = await tradeHarness();
    void h.page.shop.findBestBuys();
    h.trades[0].resolve(errorReply(error, secs));
    await flush();
    expect([h.page.shop.shopError, h.page.shop.shopListings]).toEqual([error, []]);
    expect(h.page.cooldown.cooldownSecs).toBe(secs ?? 0);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(h.trades).toHaveLength(1);
  });

  it.each([
    ['', 'Trade2 upgrade search failed'],
    ['bridge gone', 'bridge gone'],
  ])('a rejected call (%j) shows %j', async (reason, shown) => {
    const h = await tradeHarness();
    void h.page.shop.findBestBuys();
    h.trades[0].reject(reason);
    await flush();
    expect(h.page.shop.shopError).toBe(shown);
    expect(h.page.shop.shopSearching).toBe(false);
  });

  it('choosing a slot empties the list and the error but keeps the last link and count', async () => {
    const h = await tradeHarness();
    const shop = h.page.shop;
    void shop.findBestBuys();
    h.trades[0].resolve(okReply([life([], 5)]));
    await flush();
    shop.shopError = 'old';
    const other = shop.shopSlots[1];
    shop.chooseSlot(other);
    expect(shop.shopSlot).toBe(other);
    expect([shop.shopListings, shop.shopError, shop.shopTotalMatches]).toEqual([[], '', 7]);
    expect(shop.searchLink).toBe('http://127.0.0.1:47802/trade2/search/poe2/Standard/q1');
  });

  it('a reply for a slot no longer chosen is not shown', async () => {
    const h = await tradeHarness();
    const shop = h.page.shop;
    void shop.findBestBuys();
    shop.chooseSlot(shop.shopSlots[1]);
    h.trades[0].resolve(okReply([life([], 5)]));
    await flush();
    expect(shop.shopListings).toEqual([]);
  });

  it('without a usable slot nothing is searched', async () => {
    const h = await tradeHarness();
    h.page.feeds.builds = [{ ...h.page.feeds.builds[0], slots: [{ key: 'ring', slot: 'Ring', affixes: [] }] }];
    h.page.build.setActiveBuild(h.page.feeds.builds[0].key);
    expect(h.page.shop.shopSlots).toEqual([]);
    await h.page.shop.findBestBuys();
    expect(h.trades).toHaveLength(0);
    expect(h.page.shop.searchLink).toBe('');
  });
});

describe('whisper copy', () => {
  it('marks the card for 2 s; an empty text or a failed copy marks nothing', async () => {
    const h = await tradeHarness();
    const writes: string[] = [];
    let fail = false;
    h.page.deps.writeClipboard = async (t: string) => {
      if (fail) throw new Error('no clipboard');
      writes.push(t);
      return null;
    };
    const shop = h.page.shop;
    await shop.copyWhisper(2, '@Seller hi');
    expect([shop.copiedWhisperIndex, writes]).toEqual([2, ['@Seller hi']]);
    await vi.advanceTimersByTimeAsync(1999);
    expect(shop.copiedWhisperIndex).toBe(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(shop.copiedWhisperIndex).toBeNull();
    await shop.copyWhisper(3, '');
    fail = true;
    await shop.copyWhisper(4, '@Other hi');
    expect([shop.copiedWhisperIndex, writes.length]).toEqual([null, 1]);
  });
});
