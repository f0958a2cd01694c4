// The page's timers and clean-ups in one place, so that tear-down stops every one of them.
import type { Timers } from './deps';

/** A timer that runs at most once at a time: starting it again replaces the running one. */
export class Timer {
  #handle: unknown = null;
  #repeat: boolean;
  #life: Lifecycle;

  constructor(life: Lifecycle, repeat: boolean) {
    this.#life = life;
    this.#repeat = repeat;
    life.onTeardown(() => this.stop());
  }

  get running(): boolean {
    return this.#handle !== null;
  }

  /** Starts the timer (a running one is stopped first); does nothing after tear-down. */
  start(fn: () => void, ms: number): void {
    this.stop();
    if (this.#life.stopped) return;
    const t = this.#life.timers;
    this.#handle = this.#repeat
      ? t.setInterval(fn, ms)
      : t.setTimeout(() => {
          this.#handle = null;
          fn();
        }, ms);
  }

  stop(): void {
    if (this.#handle === null) return;
    const t = this.#life.timers;
    if (this.#repeat) t.clearInterval(this.#handle);
    else t.clearTimeout(this.#handle);
    this.#handle = null;
  }
}

export class Lifecycle {
  readonly timers: Timers;
  #teardowns: Array<() => void> = [];
  #stopped = false;

  constructor(timers: Timers) {
    this.timers = timers;
  }

  get stopped(): boolean {
    return this.#stopped;
  }

  /** A one-shot timer stopped at tear-down. */
  timeout(): Timer {
    return new Timer(this, false);
  }

  /** A repeating timer stopped at tear-down. */
  interval(): Timer {
    return new Timer(this, true);
  }

  /** Registers a clean-up; one registered after tear-down runs at once. */
  onTeardown(fn: () => void): void {
    if (this.#stopped) fn();
    else this.#teardowns.push(fn);
  }

  /** Runs every clean-up once, the last registered first; a failing one does not stop the rest. */
  stop(): void {
    if (this.#stopped) return;
    this.#stopped = true;
    for (const fn of this.#teardowns.splice(0).reverse()) {
      try {
        fn();
      } catch {
        /* keep tearing down */
      }
    }
  }
}
