// Text size steps of the page, in percent of the 16 px base.

export const UI_SCALES = [100, 115, 130, 145] as const;
export const DEFAULT_UI_SCALE = 115;

export function isUiScale(value: number): boolean {
  return (UI_SCALES as readonly number[]).includes(value);
}

/** One step up (+1) or down (-1) from `current`, clamped to the smallest and largest step. */
export function stepScale(current: number, step: 1 | -1): number {
  let at = UI_SCALES.indexOf(current as (typeof UI_SCALES)[number]);
  if (at < 0) at = UI_SCALES.indexOf(DEFAULT_UI_SCALE);
  const next = Math.min(UI_SCALES.length - 1, Math.max(0, at + step));
  return UI_SCALES[next];
}

/** The document's root font size for a text size. */
export function rootFontSize(scale: number): string {
  return `${Math.round(16 * scale * 10) / 1000}px`;
}
