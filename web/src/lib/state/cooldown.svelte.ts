// The page's one Trade2 cooldown countdown and the comparison query waiting for its end.
import type { Trade2Query } from '../item/types';
import { extendCountdown, tickCountdown } from '../trade/countdown';
import type { Lifecycle, Timer } from './lifecycle';

export class CooldownState {
  cooldownSecs = $state(0);
  pendingQuery = $state.raw<Trade2Query | null>(null);
  pendingEntryId = $state<string | null>(null);

  #timer: Timer;
  #onEnd: (query: Trade2Query, entryId: string | null) => void;

  /** `onEnd` runs when the countdown ends with a query waiting. */
  constructor(life: Lifecycle, onEnd: (query: Trade2Query, entryId: string | null) => void) {
    this.#timer = life.interval();
    this.#onEnd = onEnd;
  }

  /** Starts or lengthens the countdown (never shortens it); one timer at most. */
  startCooldownCountdown(seconds: number): void {
    this.cooldownSecs = extendCountdown(this.cooldownSecs, seconds);
    if (this.#timer.running) return;
    this.#timer.start(() => this.#tick(), 1000);
  }

  #tick(): void {
    const next = tickCountdown(this.cooldownSecs);
    this.cooldownSecs = next.secs;
    if (!next.ended) return;
    this.#timer.stop();
    const query = this.pendingQuery;
    if (query === null) return;
    const entryId = this.pendingEntryId;
    this.cancelPendingQuery();
    this.#onEnd(query, entryId);
  }

  /** Drops the query waiting for the countdown; the countdown goes on. */
  cancelPendingQuery(): void {
    this.pendingQuery = null;
    this.pendingEntryId = null;
  }
}
