// The shop's search: the weighted query of the chosen slot, budget and level cap.
import type { BuildSlot } from '../documents';
import type { Trade2Query } from '../item/types';
import { buildShopQuery } from '../item/query';
import { shopBudgetLimit } from './budgets';

/** The level field as a level cap: its whole-number part when above 0, else none. */
export function readMaxLevel(value: number | string | null | undefined): number | null {
  if (value === null || value === undefined) return null;
  const n = typeof value === 'number' ? Math.trunc(value) : parseInt(value.trim(), 10);
  return Number.isFinite(n) && n > 0 ? n : null;
}

/** The query of a shop search; the shop never asks for corrupted items. */
export function currentShopQuery(slot: BuildSlot, budget: string, maxLevel: number | string | null): Trade2Query {
  return buildShopQuery(slot, { ...shopBudgetLimit(budget), maxReqLevel: readMaxLevel(maxLevel), excludeCorrupted: true });
}
