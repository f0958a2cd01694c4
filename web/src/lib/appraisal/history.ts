// The appraisal history: entries, their ids, adding one at the front, and what a stored history may
// bring back at start.
import type { TradeResult } from '../commands';
import type { TradeStatFilter } from '../item/types';
import { isRecord } from '../record';

export const HISTORY_LIMIT = 10;
/** A stored entry whose item text is longer than this is not taken back (no item text comes close). */
export const MAX_ENTRY_TEXT = 20_000;

export interface HistoryEntry {
  id: string;
  rawText: string;
  displayName: string;
  rarity: string;
  focusedBuildKey: string;
  editableFilters: TradeStatFilter[];
  tradeResult: TradeResult | null;
  timestamp: number;
}

/** "{ms}-{up to 5 base-36 characters}". */
export function newEntryId(now: number, random: number): string {
  return `${now}-${random.toString(36).slice(2, 7)}`;
}

/** The history with `entry` at the front: an entry for the same text leaves, the rest is cut to 10. */
export function withNewEntry(history: readonly HistoryEntry[], entry: HistoryEntry): HistoryEntry[] {
  const text = entry.rawText.trim();
  return [entry, ...history.filter((e) => e.rawText.trim() !== text)].slice(0, HISTORY_LIMIT);
}

/** The entry already kept for a text, if any. */
export function entryForText(history: readonly HistoryEntry[], text: string): HistoryEntry | undefined {
  const t = text.trim();
  return history.find((e) => e.rawText.trim() === t);
}

const text = (v: unknown): string => (typeof v === 'string' ? v : '');

/**
 * One stored entry as the page can use it, or null when it cannot be: not a record, no item text, or a
 * text too long to be an item. Members of the wrong kind take their empty values (an id too).
 */
export function soundEntry(v: unknown): HistoryEntry | null {
  if (!isRecord(v)) return null;
  const raw = v.rawText;
  if (typeof raw !== 'string' || raw.trim() === '' || raw.length > MAX_ENTRY_TEXT) return null;
  const ts = v.timestamp;
  return {
    id: text(v.id),
    rawText: raw,
    displayName: text(v.displayName),
    rarity: text(v.rarity),
    focusedBuildKey: text(v.focusedBuildKey),
    editableFilters: Array.isArray(v.editableFilters) ? (v.editableFilters.filter(isRecord) as unknown as TradeStatFilter[]) : [],
    tradeResult: isRecord(v.tradeResult) ? (v.tradeResult as unknown as TradeResult) : null,
    timestamp: typeof ts === 'number' && Number.isFinite(ts) ? ts : 0,
  };
}

/** The sound entries of a stored list, at most 10, in their order; a missing or repeated id is replaced. */
export function soundHistory(list: readonly unknown[]): HistoryEntry[] {
  const out: HistoryEntry[] = [];
  const ids = new Set<string>();
  for (const v of list) {
    if (out.length === HISTORY_LIMIT) break;
    const e = soundEntry(v);
    if (!e) continue;
    for (let n = out.length; e.id === '' || ids.has(e.id); n++) e.id = `${e.timestamp}-r${n}`;
    ids.add(e.id);
    out.push(e);
  }
  return out;
}
