// A unique's comparison query, its trade settings, and the slot affixes a fitted item lacks.
import type { SlotAffix } from '../documents';
import type { Appraisal, BuildFit, EconomyMatch, ParsedItem, Trade2Query, TradeStatFilter, UniqueQueryOptions } from '../item/types';
import { buildUniqueQuery } from '../item/query';
import { num } from '../item/numbers';

/** The unique a card compares on Trade2 by name: a priced unique, or one no price is known for. */
export function uniqueSearchOf(a: Appraisal | null): { name: string; base: string } | null {
  if (a?.economy?.kind === 'Unique') return { name: a.economy.name, base: a.economy.base };
  if (a?.unjudged && a.unjudged.uniqueName !== '') return { name: a.unjudged.uniqueName, base: a.unjudged.type };
  return null;
}

export type UniqueCorrupted = UniqueQueryOptions['corrupted'];

export interface UniqueSettings {
  uniqueCorrupted: UniqueCorrupted;
  uniqueSocketsOn: boolean;
}

/** A fresh appraisal: corrupted only for a corrupted item; the socket filter on from 2 sockets. */
export function freshUniqueSettings(item: ParsedItem): UniqueSettings {
  return { uniqueCorrupted: item.corrupted ? 'yes' : 'any', uniqueSocketsOn: item.socketCount >= 2 };
}

/** A reopened entry: no corruption choice, no socket filter. */
export const REOPENED_UNIQUE_SETTINGS: UniqueSettings = { uniqueCorrupted: 'any', uniqueSocketsOn: false };

/** The "Uncorrupted" ("no") and "Corrupted Only" ("yes") chips switch between their choice and "any". */
export function toggleCorrupted(current: UniqueCorrupted, chip: 'yes' | 'no'): UniqueCorrupted {
  return current === chip ? 'any' : chip;
}

export function socketChipLabel(count: number): string {
  return count === 1 ? `≥ ${count} Socket` : `≥ ${count} Sockets`;
}

export function currentUniqueQuery(
  match: Pick<EconomyMatch, 'name' | 'base'>,
  item: ParsedItem,
  settings: UniqueSettings,
  rows: readonly TradeStatFilter[],
): Trade2Query {
  return buildUniqueQuery(match.name, match.base, {
    corrupted: settings.uniqueCorrupted,
    minSockets: settings.uniqueSocketsOn && item.socketCount > 0 ? item.socketCount : null,
    statFilters: [...rows],
  });
}

/** Affixes sorted by weight, heaviest first; equal weights keep their order. */
export function byWeight<A extends { weight: number }>(affixes: readonly A[]): A[] {
  return affixes
    .map((a, i) => ({ a, i }))
    .sort((x, y) => num(y.a.weight) - num(x.a.weight) || x.i - y.i)
    .map((x) => x.a);
}

/** At most n of the fit's slot affixes that the item lacks, heaviest first. */
export function missingSlotAffixes(fit: BuildFit | null | undefined, n = 4): SlotAffix[] {
  const affixes = fit?.slot?.affixes;
  if (!fit || !Array.isArray(affixes) || affixes.length === 0) return [];
  const have = new Set(fit.matched.map((m) => String(m.affix?.label ?? '').toLowerCase()));
  const missing = affixes.filter((a) => !have.has(String(a?.label ?? '').toLowerCase()));
  return byWeight(missing)
    .slice(0, n)
    .map((a) => ({ label: a.label, weight: a.weight, affix: a.affix }));
}
