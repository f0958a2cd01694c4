import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { COPY_MARK_MS, SweepCopier } from './copy';

describe('copying a sweep expression', () => {
  let copied: string;
  let clipboard: string[];
  let fail: boolean;
  let copier: SweepCopier;

  beforeEach(() => {
    vi.useFakeTimers();
    copied = '';
    clipboard = [];
    fail = false;
    const write = async (t: string) => {
      if (fail) throw 'The clipboard is not available.';
      clipboard.push(t);
    };
    copier = new SweepCopier(write, { setTimeout, clearTimeout }, (id) => (copied = id));
  });
  afterEach(() => vi.useRealTimers());

  it('marks only the last copied preset, for 2.8 s from its copy', async () => {
    await copier.copy('jewellery', '"a"');
    vi.advanceTimersByTime(1000);
    await copier.copy('boots-belts', '"b"');
    expect(copied).toBe('boots-belts');
    vi.advanceTimersByTime(COPY_MARK_MS - 1);
    expect(copied).toBe('boots-belts');
    vi.advanceTimersByTime(1);
    expect(copied).toBe('');
    expect(clipboard).toEqual(['"a"', '"b"']);
  });

  it('lengthens the mark when the same card is copied again', async () => {
    await copier.copy('salvage', '"sockets:|quality:"');
    vi.advanceTimersByTime(2000);
    await copier.copy('salvage', '"sockets:|quality:"');
    vi.advanceTimersByTime(2000);
    expect(copied).toBe('salvage');
    vi.advanceTimersByTime(800);
    expect(copied).toBe('');
  });

  it('changes nothing when the clipboard write fails', async () => {
    await copier.copy('jackpot', '"x"');
    fail = true;
    await copier.copy('weapons', '"y"');
    expect(copied).toBe('jackpot');
    vi.advanceTimersByTime(COPY_MARK_MS);
    expect(copied).toBe('');
  });
});
