// The item engine: parse a copied item text, appraise it against the builds and the economy, and build
// its Trade2 searches.
export * from './types';
export { parseItemText, weaponFamilyOf, inferSlot, sumDamageRanges } from './parser';
export { extractRolls, cleanModLine, rateModStrength, normalizeStatText } from './rolls';
export { affixMatchesLine, listingModMatchesAffix } from './matching';
export { findBuildSlot, scoreBuildFit, fitBuilds, findUniqueBuilds, modOfLine, affixBadgeOf } from './fit';
export { lookupEconomy } from './economy';
export { formatEstimate, formatPrice } from './format';
export { gradeItem } from './grade';
export { appraiseItem, verdictFor } from './appraise';
export { sumResistances, addPseudoResistanceFilter, PSEUDO_TOTAL_ELE_RES_ID } from './resistances';
export type { ResistanceSums } from './resistances';
export {
  buildRareStatFilters,
  rareStatFiltersFor,
  buildUniqueStatFilters,
  buildRareQuery,
  buildUniqueQuery,
  buildCurrencyQuery,
  buildBaseQuery,
  shopTradeCategory,
  buildShopQuery,
  tradeSearchLink,
  DEFAULT_ROLL_FLOOR_PCT,
} from './query';
