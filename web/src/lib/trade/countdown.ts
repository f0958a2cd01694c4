// The arithmetic of the Trade2 countdown. It runs to a deadline on a clock rather than counting timer
// ticks, so a window whose timers are throttled (hidden, minimised) still ends it on time.

/** The longest countdown the page keeps, as long as the native side's longest cooldown. */
export const MAX_COUNTDOWN_SECS = 24 * 60 * 60;

/** Whole seconds asked for: rounded up, at least 1, at most a day. */
function countdownSeconds(seconds: number): number {
  const s = Number.isFinite(seconds) ? Math.ceil(seconds) : 1;
  return Math.min(MAX_COUNTDOWN_SECS, Math.max(1, s));
}

/** The deadline after asking for `seconds` more at `now`: started or lengthened, never shortened. */
export function extendDeadline(deadline: number | null, now: number, seconds: number): number {
  const asked = now + countdownSeconds(seconds) * 1000;
  return deadline !== null && deadline > asked ? deadline : asked;
}

/** The seconds shown at `now`: rounded up, 0 once the deadline has come. */
export function secondsLeft(deadline: number | null, now: number): number {
  return deadline === null || deadline <= now ? 0 : Math.ceil((deadline - now) / 1000);
}

/** Milliseconds from `now` until the shown seconds next change (the deadline itself for the last one). */
export function msUntilNextSecond(deadline: number, now: number): number {
  const left = deadline - now;
  if (left <= 0) return 0;
  return left - (Math.ceil(left / 1000) - 1) * 1000;
}

/** The countdown banner's text, in its plain and its bold part. */
export function cooldownBannerText(pending: boolean, secs: number): { lead: string; bold: string } {
  return pending
    ? { lead: 'PoE2 Trade2 cooldown — ', bold: `auto-searching in ${secs}s…` }
    : { lead: 'PoE2 Trade2 cooldown (respecting GGG API) · ', bold: 'Ctrl+D local grading stays instant!' };
}
