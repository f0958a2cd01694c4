// The page's one Trade2 cooldown countdown and the comparison query waiting for its end.
import type { Trade2Query } from '../item/types';
import { extendDeadline, msUntilNextSecond, secondsLeft } from '../trade/countdown';
import type { Lifecycle, Timer } from './lifecycle';

export class CooldownState {
  /** Seconds left, as shown; 0 when no countdown runs. */
  #cooldownSecs = $state(0);
  #pendingQuery = $state.raw<Trade2Query | null>(null);
  #pendingEntryId = $state<string | null>(null);

  /** When the countdown ends, on `#now`'s clock. */
  #deadline: number | null = null;
  #timer: Timer;
  #now: () => number;
  #onEnd: (query: Trade2Query, entryId: string | null) => void;

  /** `now` is a monotonic clock in ms; `onEnd` runs when the countdown ends with a query waiting. */
  constructor(life: Lifecycle, now: () => number, onEnd: (query: Trade2Query, entryId: string | null) => void) {
    this.#timer = life.timeout();
    this.#now = now;
    this.#onEnd = onEnd;
  }

  get cooldownSecs(): number {
    return this.#cooldownSecs;
  }

  /** The comparison query waiting for the countdown to end, if any. */
  get pendingQuery(): Trade2Query | null {
    return this.#pendingQuery;
  }

  /** The history entry the waiting query was asked for (null: the appraisal shown without one). */
  get pendingEntryId(): string | null {
    return this.#pendingEntryId;
  }

  /** Holds a query to run when the countdown ends, in place of any held before. */
  holdQuery(query: Trade2Query, entryId: string | null): void {
    this.#pendingQuery = query;
    this.#pendingEntryId = entryId;
  }

  /** Starts or lengthens the countdown (never shortens it); one timer at most. */
  startCooldownCountdown(seconds: number): void {
    this.#deadline = extendDeadline(this.#deadline, this.#now(), seconds);
    this.#update();
  }

  // Each wake-up reads the clock: a late one (throttled timers) shows the right figure, or ends the
  // countdown when its deadline has passed.
  #update(): void {
    if (this.#deadline === null) return;
    const now = this.#now();
    this.#cooldownSecs = secondsLeft(this.#deadline, now);
    if (this.#cooldownSecs > 0) {
      this.#timer.start(() => this.#update(), msUntilNextSecond(this.#deadline, now));
      return;
    }
    this.#deadline = null;
    this.#timer.stop();
    const query = this.#pendingQuery;
    if (query === null) return;
    const entryId = this.#pendingEntryId;
    this.cancelPendingQuery();
    this.#onEnd(query, entryId);
  }

  /** Drops the query waiting for the countdown; the countdown goes on. */
  cancelPendingQuery(): void {
    this.#pendingQuery = null;
    this.#pendingEntryId = null;
  }
}
