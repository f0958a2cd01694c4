// The page's one Trade2 cooldown countdown and the comparison query waiting for its end.
import type { Trade2Query } from '../item/types';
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
    const n = Math.max(1, Math.ceil(Number.isFinite(seconds) ? seconds : 1));
    this.cooldownSecs = Math.max(this.cooldownSecs, n);
    if (this.#timer.running) return;
    this.#timer.start(() => this.#tick(), 1000);
  }

  #tick(): void {
    if (this.cooldownSecs > 1) {
      this.cooldownSecs -= 1;
      return;
    }
    this.cooldownSecs = 0;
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
