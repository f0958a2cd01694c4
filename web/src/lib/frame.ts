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
