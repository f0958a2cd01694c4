// The shop: Trade2 listings that would be upgrades in one slot of the active build, within a budget,
// ranked by how much of what the build wants there each one carries.
import type { BuildSlot } from '../documents';
import { errorText } from '../errors';
import { chaosEx, queryLeague, shopDivineEx } from '../feeds';
import { tradeSearchLink } from '../item/query';
import type { Trade2Query } from '../item/types';
import { DEFAULT_BUDGET } from '../shop/budgets';
import { currentShopQuery } from '../shop/query';
import { bestBuys, rankShopListings, type RankedListing } from '../shop/rank';
import { shopSlot, shopSlotName, shopSlots } from '../shop/slots';
import { rateLimitSecs, readTradeResult } from '../trade/result';
import type { BuildState } from './build.svelte';
import type { CooldownState } from './cooldown.svelte';
import type { PageDeps } from './deps';
import type { FeedsState } from './feeds.svelte';
import type { Lifecycle, Timer } from './lifecycle';

export const WHISPER_MARK_MS = 2000;
export const SHOP_SEARCH_FAILED_TEXT = 'Trade2 upgrade search failed';

type ShopDeps = Pick<PageDeps, 'invoke' | 'writeClipboard'>;

interface Slices {
  feeds: FeedsState;
  build: BuildState;
  cooldown: CooldownState;
}

export class ShopState {
  shopSlotKey = $state('weapon');
  #shopBudget = $state(DEFAULT_BUDGET);
  /** The level field as entered; an emptied field holds null. */
  #shopMaxLevel = $state<number | string | null>('');
  shopSearching = $state(false);
  shopError = $state('');
  shopTradeLink = $state('');
  shopTotalMatches = $state(0);
  shopListings = $state.raw<RankedListing[]>([]);
  copiedWhisperIndex = $state<number | null>(null);

  readonly shopSlots: BuildSlot[] = $derived.by(() => shopSlots(this.#s.build.activeBuild));
  readonly shopSlot: BuildSlot | null = $derived(shopSlot(this.shopSlots, this.shopSlotKey));
  readonly bestBuys: RankedListing[] = $derived(bestBuys(this.shopListings));

  #deps: ShopDeps;
  #s: Slices;
  #whisperTimer: Timer;

  constructor(deps: ShopDeps, slices: Slices, life: Lifecycle) {
    this.#deps = deps;
    this.#s = slices;
    this.#whisperTimer = life.timeout();
  }

  get league(): string {
    return queryLeague(this.#s.feeds.economy);
  }

  /** The search of the chosen slot, budget and level cap, or null without a slot. */
  get currentShopQuery(): Trade2Query | null {
    return this.shopSlot ? currentShopQuery(this.shopSlot, this.#shopBudget, this.#shopMaxLevel) : null;
  }

  /** The browser link of "Trade2 ↗" beside "Find Best Buys": the last search's, else the current query's. */
  get searchLink(): string {
    if (this.shopTradeLink) return this.shopTradeLink;
    const q = this.currentShopQuery;
    return q ? tradeSearchLink(this.league, q) : '';
  }

  get shopBudget(): string {
    return this.#shopBudget;
  }
  chooseBudget(id: string): void {
    this.#shopBudget = id;
  }

  get shopMaxLevel(): number | string | null {
    return this.#shopMaxLevel;
  }
  setMaxLevel(level: number | string | null): void {
    this.#shopMaxLevel = level;
  }

  chooseSlot(slot: BuildSlot): void {
    this.shopSlotKey = shopSlotName(slot);
    this.shopListings = [];
    this.shopError = '';
  }

  /** One search; never fails. The rate limit starts the shared countdown and leaves nothing pending. */
  async findBestBuys(): Promise<void> {
    const slot = this.shopSlot;
    const query = this.currentShopQuery;
    if (!slot || !query) return;
    this.shopSearching = true;
    this.shopError = '';
    const economy = this.#s.feeds.economy;
    const league = this.league;
    this.shopTradeLink = tradeSearchLink(league, query);
    try {
      const reply = readTradeResult(
        await this.#deps.invoke('query_trade2', { league, queryPayload: query, divineEx: shopDivineEx(economy), chaosEx: chaosEx(economy) }),
      );
      const wait = rateLimitSecs(reply);
      if (wait > 0) this.#s.cooldown.startCooldownCountdown(wait);
      if (reply.trade_url) this.shopTradeLink = reply.trade_url;
      this.shopTotalMatches = reply.total_matches;
      if (reply.error !== null) {
        this.shopError = reply.error;
        this.shopListings = [];
      } else {
        // Ranked against the slot chosen when the reply arrives; a search of another slot is not shown.
        const now = this.shopSlot;
        this.shopListings = now && shopSlotName(now) === shopSlotName(slot) ? rankShopListings(reply.listings, now) : [];
      }
    } catch (e) {
      this.shopError = errorText(e) || SHOP_SEARCH_FAILED_TEXT;
      this.shopListings = [];
    } finally {
      this.shopSearching = false;
    }
  }

  /** Copies a whisper; the card shows its mark for 2 s. A failed copy marks nothing. */
  async copyWhisper(index: number, text: string): Promise<void> {
    if (!text) return;
    try {
      await this.#deps.writeClipboard(text);
    } catch {
      return;
    }
    this.copiedWhisperIndex = index;
    this.#whisperTimer.start(() => {
      if (this.copiedWhisperIndex === index) this.copiedWhisperIndex = null;
    }, WHISPER_MARK_MS);
  }
}
