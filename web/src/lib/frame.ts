// Texts of the page's frame.
import { appVersion } from './config';

/** The line under the header's title. */
export function headerLine(zoneName: string, areaLevel: number | null, buildCount: number): string {
  if (zoneName) {
    const lv = areaLevel ? ` · Lv ${areaLevel}` : '';
    return `${zoneName}${lv} · ${buildCount} Builds`;
  }
  return `PoE2 1.0 · ${buildCount} Builds · v${appVersion}`;
}

/** The panel height, in root font sizes, below which the footer scrolls with the view instead of
 *  staying under it: a short window at a large text size would otherwise leave the view only a few
 *  lines between the header and the footer. */
export const FIXED_FOOTER_MIN_REM = 24;

/** The panel height, in root font sizes, below which each banner under the header keeps to one line:
 *  they always stay in sight, so in a short window they must leave the view its room. */
export const FULL_BANNERS_MIN_REM = 32;

/** Whether a measured panel (px) is shorter than `rem` root font sizes at a text size in percent. */
function panelShorterThan(panelHeightPx: number, uiScale: number, rem: number): boolean {
  return panelHeightPx > 0 && panelHeightPx < (rem * 16 * uiScale) / 100;
}

/** Whether the footer joins the scrolling area, for the panel's height in px at a text size in percent. */
export function footerScrolls(panelHeightPx: number, uiScale: number): boolean {
  return panelShorterThan(panelHeightPx, uiScale, FIXED_FOOTER_MIN_REM);
}

/** Whether the banners shrink to one line each, for the panel's height in px at a text size in percent. */
export function bannersCompact(panelHeightPx: number, uiScale: number): boolean {
  return panelShorterThan(panelHeightPx, uiScale, FULL_BANNERS_MIN_REM);
}

/**
 * Where a new card is shown from, for offsets (px) measured from the top of the scrolled content: the top
 * of the view when the card's first line (its name, verdict and grade) fits the view that way, else the
 * top of the card, so that a short window still opens on them.
 */
export function newCardScrollTop(viewHeight: number, cardTop: number, headBottom: number): number {
  return headBottom <= viewHeight ? 0 : Math.max(0, cardTop);
}
