// The arithmetic of the Trade2 countdown: started or lengthened, never shortened, one second per tick.

/** The seconds shown after asking for `seconds` more while `current` are left. */
export function extendCountdown(current: number, seconds: number): number {
  const n = Math.max(1, Math.ceil(Number.isFinite(seconds) ? seconds : 1));
  return Math.max(current, n);
}

/** One tick of the timer: the seconds left after it, and whether the countdown ended with it. */
export function tickCountdown(current: number): { secs: number; ended: boolean } {
  return current <= 1 ? { secs: 0, ended: true } : { secs: current - 1, ended: false };
}
