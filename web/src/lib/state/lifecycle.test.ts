import { describe, expect, it, vi } from 'vitest';
import { browserDeps } from './deps';
import { Lifecycle } from './lifecycle';
import { useFakeTimers } from './__support__/harness';

useFakeTimers();

const life = () => new Lifecycle(browserDeps().timers);

describe('Lifecycle', () => {
  it('a timer started again replaces the running one; tear-down stops every timer', async () => {
    const l = life();
    const once = l.timeout();
    const tick = l.interval();
    const fired: string[] = [];
    once.start(() => fired.push('first'), 100);
    once.start(() => fired.push('second'), 100);
    tick.start(() => fired.push('tick'), 40);
    await vi.advanceTimersByTimeAsync(100);
    expect(fired).toEqual(['tick', 'tick', 'second']);
    expect(once.running).toBe(false);
    l.stop();
    once.start(() => fired.push('after'), 10);
    await vi.advanceTimersByTimeAsync(200);
    expect(fired).toEqual(['tick', 'tick', 'second']);
    expect(tick.running).toBe(false);
  });

  it('clean-ups run once, newest first, past a failing one; one added after tear-down runs at once', () => {
    const l = life();
    const ran: number[] = [];
    l.onTeardown(() => ran.push(1));
    l.onTeardown(() => {
      throw new Error('broken');
    });
    l.onTeardown(() => ran.push(3));
    l.stop();
    l.stop();
    expect(ran).toEqual([3, 1]);
    l.onTeardown(() => ran.push(4));
    expect(ran).toEqual([3, 1, 4]);
  });
});
