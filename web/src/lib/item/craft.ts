// Craft potential of a magic or rare item: one of four tiers and the crafting action that suits it.
import type { BuildFit, Grade, ParsedItem } from './types';
import { affixSlotsOf } from './parser';

export type CraftTier = 'high' | 'mid' | 'leveling' | 'locked';

export interface CraftPotential {
  tier: CraftTier;
  label: string;
  headline: string;
  action: string;
  isMagicBase: boolean;
}

/** A +2–7 skill level, 30–199 spirit, 25–35 % movement speed or 20–99 % rarity roll (matched on the
 *  last digits, so 125 % movement speed and 120 % rarity count too). */
const META_STARTER =
  /\+\s*[2-7]\s+to\s+level\s+of|\+\s*(?:[3-9]\d|1\d\d)\s+to\s+spirit|(?:2[5-9]|3[0-5])%\s+increased\s+movement\s+speed|(?:2\d|[3-9]\d)%\s+increased\s+rarity/i;

/** The label's leading mark in the box, by tier. */
export const craftTierMark: Record<CraftTier, string> = { high: '🔥 ', mid: '💎 ', leveling: '⚡ ', locked: '🔒 ' };

const ilvlOr = (i: number | null, placeholder: string) => (i === null ? placeholder : String(i));

/** The item's craft potential with the focused fit's score, or null when it has none. */
export function rateCraftPotential(item: ParsedItem, focusedFit: Pick<BuildFit, 'score'> | null | undefined): CraftPotential | null {
  const rarity = item.rarity.toLowerCase();
  if (rarity !== 'magic' && rarity !== 'rare') return null;
  const magic = rarity === 'magic';
  if (item.corrupted) {
    return {
      tier: 'locked',
      label: 'CORRUPTED · AS-IS ONLY',
      headline: 'Locked (Cannot Craft)',
      action: 'Corrupted items cannot be Regaled, Exalted, or Omen-crafted — judge strictly by as-is grade.',
      isMagicBase: magic,
    };
  }
  const i = item.itemLevel;
  const explicit = item.parsedMods.filter((m) => m.kind === 'explicit');
  const topTier = explicit.filter((m) => m.tier === 1 || m.tier === 2).length;
  const highRolls = explicit.filter((m) => m.rollPct !== null && m.rollPct >= 75).length;
  const metaStarter = explicit.some((m) => META_STARTER.test(m.cleanLine));
  const score = focusedFit ? focusedFit.score : null;
  const endgame = i === null || i >= 78;

  if (magic) {
    const good = topTier > 0 || metaStarter || (score !== null && score >= 30) || highRolls > 0;
    const r = (tier: CraftTier, label: string, headline: string, action: string): CraftPotential => ({ tier, label, headline, action, isMagicBase: true });
    if (i !== null && i < 68) {
      return r(
        'leveling',
        'CRAFT: LEVELING SELF-USE',
        `ilvl ${i} Campaign Base`,
        good
          ? `Nice ${topTier > 0 ? 'T1/T2 ' : ''}magic starter for campaign self-use (toss 1 Regal if you need an upgrade), but ilvl ${i} caps endgame mod tiers — save Greater Essences & Omens for ilvl 78+ bases.`
          : `Low ilvl ${i} magic item — safe to vendor or disenchant for Transmutation/Augmentation shards.`,
      );
    }
    if (endgame && (topTier > 0 || metaStarter)) {
      return r(
        'high',
        'HIGH CRAFT POTENTIAL',
        `ilvl ${ilvlOr(i, '78+')} Endgame Magic Base`,
        `Strong ${topTier > 0 ? `${topTier}× T1–T2` : 'chase'} magic base — hit with a Greater Essence (guaranteed T2+ 3rd mod) or Regal Orb → Exalt / Omen before selling.`,
      );
    }
    if ((i === null || i >= 68) && good) {
      return r(
        'mid',
        'MODEST CRAFT BASE',
        `ilvl ${ilvlOr(i, '68+')} Map Magic Base`,
        'Usable early-map magic base — worth a cheap Regal Orb to see if the 3rd mod hits, but reserve Greater Essences & Omens for ilvl 78+ bases.',
      );
    }
    return r('locked', 'LOW CRAFT POTENTIAL', 'Weak Magic Rolls', 'No high-tier meta starter mod — safe to vendor or disenchant.');
  }

  const p = item.openAffixes;
  const r = (tier: CraftTier, label: string, headline: string, action: string): CraftPotential => ({ tier, label, headline, action, isMagicBase: false });
  if (p <= 0) {
    // The item's own number of affixes: 4 for a jewel, fewer where a line allows fewer.
    const slots = affixSlotsOf(item);
    const n = slots.prefixes + slots.suffixes;
    return r(
      'locked',
      `FULL ${n}/${n} · AS-IS VALUE`,
      'No Open Affixes',
      `All ${n} affix slots are full — value is strictly as-is (changing a mod requires Omen of Whittling or Chaos).`,
    );
  }
  const P = item.openPrefixes;
  const S = item.openSuffixes;
  let slotAdvice: string;
  if (P !== null && S !== null) {
    slotAdvice =
      P > 0 && S <= 0
        ? 'Open Prefix → Omen of Sinistral Exaltation targets Life / ES / Flat Dmg / MS.'
        : S > 0 && P <= 0
          ? 'Open Suffix → Omen of Dextral Exaltation targets Res / Speed / Crit / Rarity.'
          : `+${P}P / +${S}S open → Exalt slam or target with Sinistral/Dextral Omen.`;
  } else {
    slotAdvice = `${p} open affix slot${p > 1 ? 's' : ''} → Exalt slam before final pricing.`;
  }
  const headline = (placeholder: string) => `ilvl ${ilvlOr(i, placeholder)} · ${p} Open Affix${p > 1 ? 'es' : ''}`;
  if (i !== null && i < 68) {
    return r(
      'leveling',
      'CRAFT: LEVELING ONLY',
      headline(''),
      `Campaign ilvl ${i} caps max affix tiers — okay for a cheap self-use Exalt while leveling, but save Omens for ilvl 78+ endgame gear.`,
    );
  }
  if (endgame && ((score !== null && score >= 55) || topTier >= 2 || metaStarter)) {
    return r('high', 'HIGH CRAFT POTENTIAL', headline('78+'), slotAdvice);
  }
  if (score !== null && score >= 45) {
    return r(
      'mid',
      'OPEN AFFIX SLAM',
      headline('68+'),
      i !== null && i < 78 ? `Mid-map ilvl ${i} base — safe for a cheap Exalt slam, save expensive Omens for ilvl 78+.` : slotAdvice,
    );
  }
  return null;
}

/** The grade a magic item with high potential shows in place of the appraisal's, or null. */
export function magicBaseGrade(potential: CraftPotential | null | undefined): Grade | null {
  if (!potential?.isMagicBase || potential.tier !== 'high') return null;
  return {
    letter: 'A',
    numeric: 76,
    headline: 'Endgame Craft Base',
    estimate: 'Regal / Essence',
    reasons: [potential.headline, '2-Mod Magic Starter'],
    tone: 'strong',
  };
}
