// The zone the game's log last named, and its area level.
export interface ZoneUpdate {
  zone: string;
  areaLevel: number | null;
  /** The log's path, or empty when the event carried none. */
  logPath: string;
}

/** Reads a "zone-changed" payload; null for one without a zone name. */
export function readZoneChanged(payload: unknown): ZoneUpdate | null {
  if (typeof payload !== 'object' || payload === null) return null;
  const z = payload as { zone?: unknown; area_level?: unknown; log_path?: unknown };
  if (typeof z.zone !== 'string') return null;
  return {
    zone: z.zone,
    areaLevel: typeof z.area_level === 'number' && Number.isFinite(z.area_level) ? z.area_level : null,
    logPath: typeof z.log_path === 'string' ? z.log_path : '',
  };
}

export class ZoneState {
  zoneName = $state('');
  areaLevel = $state<number | null>(null);

  take(update: ZoneUpdate): void {
    this.zoneName = update.zone;
    this.areaLevel = update.areaLevel;
  }
}
