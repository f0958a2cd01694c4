// Texts and colour steps of the result card.
import type { Appraisal, Grade, ItemMod, ParsedItem } from '../item/types';
import type { Tone } from '../tones';
import { rollChipTone } from './rolls';
import { gemFacts } from '../item/gem';
import { isHighRoll } from '../item/grade';
import type { CardCase } from './panels';

export interface CardChip {
  text: string;
  tone: Tone;
  testId: string;
}

/** The roll chip's text: none without a roll quality, for a normal item, or when another panel leads. */
export function rollChipText(item: ParsedItem, otherPanel: boolean): string | null {
  const pct = item.rollQualityPct;
  if (pct === null || otherPanel || item.rarity.toLowerCase() === 'normal') return null;
  return pct === 100 ? 'PERFECT 100%' : `Roll: ${pct}%`;
}

export function openAffixText(item: ParsedItem): string | null {
  const { openPrefixes: p, openSuffixes: s, openAffixes: n } = item;
  if (p !== null && s !== null && n > 0) {
    if (p > 0 && s > 0) return `+${p}P · +${s}S Open`;
    if (p > 0) return `+${p} Open Prefix`;
    return `+${s} Open Suffix`;
  }
  return n > 0 ? `+${n} Open Affix` : null;
}

export function socketText(count: number): string | null {
  if (count <= 0) return null;
  return count === 1 ? '1 Socket' : `${count} Sockets`;
}

/** The head's chips after the verdict chip, in order: a waystone's or a base advice's card shows no roll
 *  chip, a waystone's no open affixes. */
export function headChips(item: ParsedItem, card: CardCase): CardChip[] {
  const chips: CardChip[] = [];
  const isWaystone = card === 'waystone';
  const roll = rollChipText(item, isWaystone || card === 'base-advice');
  if (roll !== null) chips.push({ text: roll, tone: rollChipTone(item.rollQualityPct ?? 0), testId: 'chip-roll' });
  const open = isWaystone ? null : openAffixText(item);
  if (open !== null) chips.push({ text: open, tone: 'blue', testId: 'chip-open' });
  if (item.corrupted) chips.push({ text: 'Corrupted', tone: 'bad', testId: 'chip-corrupted' });
  // A gem shows its level and quality where other items show their sockets.
  const gem = gemFacts(item);
  if (gem) {
    if (gem.level !== null) chips.push({ text: `Level ${gem.level}`, tone: 'gold', testId: 'chip-gem-level' });
    if (gem.quality > 0) chips.push({ text: `Quality +${gem.quality}%`, tone: 'neutral', testId: 'chip-gem-quality' });
  } else {
    const sockets = socketText(item.socketCount);
    if (sockets !== null) chips.push({ text: sockets, tone: 'neutral', testId: 'chip-sockets' });
  }
  if (item.itemLevel !== null) chips.push({ text: `ilvl ${item.itemLevel}`, tone: 'muted', testId: 'chip-ilvl' });
  return chips;
}

const chipKey = (text: string) =>
  text
    .toLowerCase()
    .replace(/[:\s]+/g, ' ')
    .trim()
    .replace(/^perfect (\d+%)$/, 'roll $1');

/** The grade's reasons that the head's chips do not already say ("Roll 58%" beside "Roll: 58%"). */
export function reasonChips(reasons: readonly string[], chips: readonly Pick<CardChip, 'text'>[], verdict = ''): string[] {
  const shown = new Set([...chips.map((c) => chipKey(c.text)), chipKey(verdict)]);
  return reasons.filter((r) => !shown.has(chipKey(r)));
}

export function gradeTooltip(grade: Grade): string {
  if (grade.letter === '?') return grade.headline;
  return `Quick Triage Grade (${grade.numeric}/100) — ${grade.headline}`;
}

export type RarityStyle = 'unique' | 'rare' | 'magic' | 'currency' | 'other';

/** The rarity that frames the item's icon and tints the card's head. */
export function rarityStyle(rarity: string): RarityStyle {
  const r = rarity.toLowerCase();
  return r === 'unique' || r === 'rare' || r === 'magic' || r === 'currency' ? r : 'other';
}

/** The title's colour: unique, rare or magic; any other rarity gold with an economy match, else white. */
export function titleStyle(rarity: string, hasEconomyMatch: boolean): 'unique' | 'rare' | 'magic' | 'gold' | 'white' {
  const r = rarityStyle(rarity);
  if (r === 'unique' || r === 'rare' || r === 'magic') return r;
  return hasEconomyMatch ? 'gold' : 'white';
}

/** The active-build line's score: green from 65, gold from 46, muted below. */
export function activeFitTone(score: number): Tone {
  return score >= 65 ? 'good' : score >= 46 ? 'gold' : 'muted';
}

/** A build ranking's score badge: green from 70, gold from 46, neutral below. */
export function rankingTone(score: number): Tone {
  return score >= 70 ? 'good' : score >= 46 ? 'gold' : 'neutral';
}

/** The note on the right of the unique rolls section. */
export function rollsSummary(rollQualityPct: number | null, variableCount: number): string {
  if (rollQualityPct === null) return 'Use Ctrl+D in-game for min–max bars';
  return `Avg ${rollQualityPct}% across ${variableCount} variable stat${variableCount === 1 ? '' : 's'}`;
}

/** A badge for a rolls-tab line that is no explicit modifier of the unique. */
export function modKindBadge(mod: Pick<ItemMod, 'kind'>): string | null {
  return mod.kind === 'implicit' ? 'Imp' : mod.kind === 'enchant' ? 'Ench' : mod.kind === 'rune' ? 'Rune' : null;
}

export interface ModGroup {
  label: string;
  kind: ItemMod['kind'];
  mods: ItemMod[];
}

/** A modifier with rolls the item could have rolled otherwise (the unique's "Variable Rolls"). */
export const isVariableMod = (m: ItemMod): boolean => m.isVariable && m.rolls.length > 0;

/** The rolls tab's lines without ranges, each kind under its own label: implicits, enchants and runes
 *  are never the unique's own fixed modifiers. */
export function fixedModGroups(fixedMods: readonly ItemMod[], hasVariable: boolean): ModGroup[] {
  const groups: ModGroup[] = [
    { label: 'Implicit Modifiers', kind: 'implicit', mods: [] },
    { label: 'Enchant Modifiers', kind: 'enchant', mods: [] },
    { label: 'Rune Modifiers', kind: 'rune', mods: [] },
    { label: hasVariable ? 'Fixed Unique Modifiers' : 'Modifiers', kind: 'explicit', mods: [] },
  ];
  for (const mod of fixedMods) groups.find((g) => g.kind === mod.kind)!.mods.push(mod);
  return groups.filter((g) => g.mods.length > 0);
}

/** A mod's chip in the rolls tab: "MAX" at 100, else its percentage; none without one. */
export function modRollChip(mod: ItemMod): string | null {
  if (mod.rollPct === null) return null;
  return mod.rollPct === 100 ? 'MAX' : `${mod.rollPct}%`;
}

/** A mod's badge in the mods tab: affix type and tier, or "Imp" for an implicit without one. */
export function modBadge(mod: ItemMod): { text: string; tone: Tone } | null {
  if (mod.affixType) return { text: `${mod.affixType}${mod.tier ?? ''}`, tone: mod.affixType === 'P' ? 'blue' : 'purple' };
  if (mod.kind === 'implicit') return { text: 'Imp', tone: 'neutral' };
  return null;
}

/** The builds tab's "High Roll — Check Trade2!" badge. */
export function isHighRollUnique(appraisal: Appraisal): boolean {
  const pct = appraisal.item.rollQualityPct;
  return pct !== null && pct >= 80 && appraisal.economy !== null && appraisal.economy.price_ex <= 15;
}

export type UnusedUniqueCase = 'demand' | 'high-roll' | 'disenchant';

/** Which paragraph a unique used by no build gets. */
export function unusedUniqueCase(priceEx: number, rollQualityPct: number | null): UnusedUniqueCase {
  if (priceEx >= 20) return 'demand';
  if (isHighRoll(rollQualityPct)) return 'high-roll';
  return 'disenchant';
}

/** An entry's line in the history drop-down. */
export function historyOption(index: number, count: number, displayName: string): string {
  return `${index + 1}/${count} · ${displayName}`;
}
