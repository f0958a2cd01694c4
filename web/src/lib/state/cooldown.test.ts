import { describe, expect, it, vi } from 'vitest';
import type { Trade2Query } from '../item/types';
import { harness, useFakeTimers } from './test-harness';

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
    h.page.cooldown.pendingQuery = query;
    h.page.cooldown.pendingEntryId = 'e1';
    await vi.advanceTimersByTimeAsync(9000);
    expect(h.page.cooldown.cooldownSecs).toBe(1);
    expect(run).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1000);
    expect(h.page.cooldown.cooldownSecs).toBe(0);
    expect(run).toHaveBeenCalledWith(query, 'e1');
    expect(h.page.cooldown.pendingQuery).toBeNull();
  });
});
