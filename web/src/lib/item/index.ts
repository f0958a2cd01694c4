// The item engine: parse a copied item text, appraise it against the builds and the economy, and build
// its Trade2 searches.
export * from './types';
export { parseItemText, weaponFamilyOf, inferSlot, sumDamageRanges } from './parser';
export { extractRolls, cleanModLine, rateModStrength, normalizeStatText } from './rolls';
export { affixMatchesLine, listingModMatchesAffix, statNamesLine, statKind } from './matching';
export { findBuildSlot, scoreBuildFit, fitBuilds, findUniqueBuilds, modOfLine, affixBadgeOf } from './fit';
export { lookupEconomy } from './economy';
export { formatEstimate, formatPrice } from './format';
export { gradeItem } from './grade';
export { appraiseItem, verdictFor } from './appraise';
export { sumResistances, addPseudoResistanceFilter, resistanceChips, PSEUDO_TOTAL_ELE_RES_ID } from './resistances';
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
export type { ChipTone, PanelChip } from './chips';
export {
  isWaystone,
  buildWarningMatches,
  checkWaystone,
  waystonePatterns,
  waystoneChips,
  flagBadge,
  noFlagsText,
  waystoneActionLabel,
} from './waystone';
export type { WaystoneCheck, WaystoneFlag, WaystoneSeverity, WaystoneVerdict } from './waystone';
export { findBaseAdvice, baseTradeLink, chanceTargetLine, SHOWN_CRAFT_BUILDS } from './bases';
export type { BaseAdvice } from './bases';
export { rateCraftPotential, magicBaseGrade, craftTierMark } from './craft';
export type { CraftPotential, CraftTier } from './craft';
export { isSavedWeapon, dpsChangePct, dpsChangeChip, formatDps, weaponLine, SAVE_WEAPON_TOOLTIP, CLEAR_WEAPON_TOOLTIP } from './weapon';
export type { WeaponLine, DpsChangeChip } from './weapon';
export {
  emotionPriceEx,
  describeAnoint,
  inspectAnoints,
  hasInspectorContent,
  anointCostText,
  emotionPriceText,
  recipeText,
  anointTotalText,
} from './anoints';
export type { AnointEmotion, AnointView, AnointInspection } from './anoints';
