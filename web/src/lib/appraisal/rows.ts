// The comparison rows an appraisal gets: a unique's rows for a unique compared by name, the focused
// fit's rows at the roll floor for a rare, none for any other card.
import type { BuildPreset } from '../documents';
import { buildUniqueStatFilters, rareStatFiltersFor } from '../item/query';
import type { BuildFit, ParsedItem, TradeStatFilter } from '../item/types';
import type { CardCase } from './panels';

export interface RowsInput {
  cardCase: CardCase;
  item: ParsedItem;
  /** Whether the card compares a unique on Trade2 by name. */
  uniqueSearch: boolean;
  /** The fit the rare's rows come from (the focused one). */
  fit: BuildFit | null;
  builds: readonly BuildPreset[];
  rollFloorPct: number;
  /** The rows a reopened history entry kept: used as they are, except a weapon's, which are built again. */
  kept?: readonly TradeStatFilter[];
}

export function rowsFor(i: RowsInput): TradeStatFilter[] {
  const kept = i.kept && i.kept.length > 0 ? i.kept : null;
  switch (i.cardCase) {
    case 'waystone':
    case 'base-advice':
      return [];
    case 'price':
    case 'no-price':
      if (!i.uniqueSearch) return [];
      return kept ? structuredClone([...kept]) : buildUniqueStatFilters(i.item, i.builds);
    case 'rare':
      if (!i.fit) return [];
      return kept && !i.item.weaponStats ? structuredClone([...kept]) : rareStatFiltersFor(i.fit, i.item, i.rollFloorPct);
  }
}
