import { describe, expect, it, vi } from 'vitest';
import type { Trade2Query } from '../item/types';
import { CooldownState } from './cooldown.svelte';
import type { Timers } from './deps';
import { Lifecycle } from './lifecycle';
import { harness, useFakeTimers } from './__support__/harness';

useFakeTimers();

const query = { query: { status: { option: 'available' } }, sort: { price: 'asc' } } as Trade2Query;

describe('countdown', () => {
  it('the countdown is lengthened, never shortened, and runs the pending query when it ends', async () => {
    const h = harness();
    const run = vi.fn();
    vi.spyOn(h.page, 'runPendingQuery').mockImplementation(run);
    h.page.cooldown.startCooldownCountdown(4);
    h.page.cooldown.startCooldownCountdown(2);
    expect(h.page.cooldown.cooldownSecs).toBe(4);
    h.page.cooldown.startCooldownCountdown(9.2);
    expect(h.page.cooldown.cooldownSecs).toBe(10);
    h.page.cooldown.holdQuery(query, 'e1');
    await vi.advanceTimersByTimeAsync(9000);
    expect(h.page.cooldown.cooldownSecs).toBe(1);
    expect(run).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1000);
    expect(h.page.cooldown.cooldownSecs).toBe(0);
    expect(run).toHaveBeenCalledWith(query, 'e1');
    expect(h.page.cooldown.pendingQuery).toBeNull();
  });
});

// Timers that fire only when the test says (a hidden or minimised window throttles them), on a clock the
// test moves by itself.
function throttledTimers() {
  let t = 50_000;
  let id = 0;
  const queue = new Map<number, () => void>();
  const timers: Timers = {
    setTimeout: (fn) => (queue.set(++id, fn), id),
    clearTimeout: (h) => queue.delete(h as number),
    setInterval: (fn) => (queue.set(++id, fn), id),
    clearInterval: (h) => queue.delete(h as number),
  };
  return {
    timers,
    clock: () => t,
    /** The clock moves on; then every timer due by now, late as it may be, fires once. */
    later(ms: number) {
      t += ms;
      const due = [...queue.values()];
      queue.clear();
      for (const fn of due) fn();
    },
    scheduled: () => queue.size,
  };
}

/** A countdown on throttled timers, and what it ran when it ended. */
function countdown() {
  const w = throttledTimers();
  const ended = vi.fn();
  return { w, ended, c: new CooldownState(new Lifecycle(w.timers), w.clock, ended) };
}

describe('countdown from a deadline', () => {
  it('a hidden window wakes late, shows the seconds truly left and ends on the deadline', () => {
    const { w, ended, c } = countdown();
    c.startCooldownCountdown(10);
    c.holdQuery(query, 'e1');
    expect(c.cooldownSecs).toBe(10);

    w.later(3200);
    expect(c.cooldownSecs).toBe(7);
    w.later(6799); // one millisecond before the deadline
    expect([c.cooldownSecs, ended.mock.calls.length]).toEqual([1, 0]);
    w.later(15_000); // hidden for a while: the one late wake-up ends it
    expect(c.cooldownSecs).toBe(0);
    expect(ended).toHaveBeenCalledTimes(1);
    expect(ended).toHaveBeenCalledWith(query, 'e1');
    expect(c.pendingQuery).toBeNull();
    expect(w.scheduled()).toBe(0);
  });

  it('a longer wait asked for meanwhile moves the deadline; a shorter one does not', () => {
    const { w, ended, c } = countdown();
    c.startCooldownCountdown(4);
    c.holdQuery(query, null);
    w.later(1000);
    c.startCooldownCountdown(10);
    c.startCooldownCountdown(2);
    expect(c.cooldownSecs).toBe(10);
    w.later(9000);
    expect(ended).not.toHaveBeenCalled();
    w.later(1000);
    expect(ended).toHaveBeenCalledTimes(1);
  });
});
