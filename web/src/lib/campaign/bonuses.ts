// The campaign's permanent bonuses: the fixed checklist table, the rows a zone holds, and ticking.

export interface CampaignBonus {
  id: string;
  act: number;
  act_label: string;
  area: string;
  source: string;
  area_level: number;
  category: 'resistances' | 'passives' | 'spirit' | 'stats' | 'choice';
  passive_points: number;
  stat: string;
  options: string[];
}

const PASSIVES = '+2 Weapon Set Passive Skill Points';

function row(
  n: number,
  act: number,
  act_label: string,
  area: string,
  source: string,
  area_level: number,
  category: CampaignBonus['category'],
  stat: string,
  options: string[] = [],
): CampaignBonus {
  const id = `quest-${n}-${source.toLowerCase().replace(/[^a-z0-9]+/g, '-')}`;
  return { id, act, act_label, area, source, area_level, category, passive_points: category === 'passives' ? 2 : 0, stat, options };
}

export const campaignBonuses: readonly CampaignBonus[] = [
  row(1, 1, 'Act 1', 'Clearfell', 'Beira', 2, 'resistances', '+10% to Cold Resistance'),
  row(2, 1, 'Act 1', 'Hunting Grounds', 'Crowbell', 10, 'passives', PASSIVES),
  row(3, 1, 'Act 1', 'Freythorn', 'King In The Mists', 11, 'spirit', '+30 to Spirit'),
  row(4, 1, 'Act 1', 'Ogham Farmlands', "Una's Lute", 12, 'passives', PASSIVES),
  row(5, 1, 'Act 1', 'Ogham Manor', 'Candlemass', 15, 'stats', '+20 to maximum Life'),
  row(6, 2, 'Act 2', 'Keth', 'Kabala', 25, 'passives', PASSIVES),
  row(7, 2, 'Act 2', 'Valley of the Titans', 'Medallion', 26, 'choice', '', [
    '30% increased Charm Charges Gained + +1 Charm Slot',
    '30% increased Charm Effect Duration + +1 Charm Slot',
  ]),
  row(8, 2, 'Act 2', 'Deshar', 'The Final Letter', 28, 'passives', PASSIVES),
  row(9, 2, 'Act 2', 'Spires of Deshar', 'Sisters of Garukhan Shrine', 30, 'resistances', '+10% to Lightning Resistance'),
  row(10, 3, 'Act 3', 'Jungle Ruins', 'Mighty Silverfist', 34, 'passives', PASSIVES),
  row(11, 3, 'Act 3', 'Azak Bog', 'Ignagduk', 36, 'spirit', '+30 to Spirit'),
  row(12, 3, 'Act 3', 'Venom Crypts', 'Venom Draught', 35, 'choice', '', [
    '25% increased Stun Threshold',
    '30% increased Elemental Ailment Threshold',
    '25% increased Mana Regeneration Rate',
  ]),
  row(13, 3, 'Act 3', "Jiquani's Machinarium", 'Blackjaw', 37, 'resistances', '+10% to Fire Resistance'),
  row(14, 3, 'Act 3', 'Aggorat', 'Blood Sacrifice', 44, 'passives', PASSIVES),
  row(15, 4, 'Act 4', 'Isle Of Kin', 'Blind Beast', 51, 'passives', PASSIVES),
  row(16, 4, 'Act 4', 'Eye of Hinekora', 'Silent Hall', 51, 'stats', '5% increased Maximum Mana'),
  row(17, 4, 'Act 4', 'Eye of Hinekora', 'Tribal Medicine', 51, 'choice', '', [
    '30% increased Global Armour, Evasion and Energy Shield',
    '+15% of Armour also applies to Elemental Damage + Gain Deflection Rating equal to 12% of Evasion Rating + 12% faster start of Energy Shield Recharge',
  ]),
  row(18, 4, 'Act 4', 'Halls Of The Dead', "Tawhoa's Test", 52, 'choice', '', ['+5 to Dexterity', '+5% to Lightning Resistance']),
  row(19, 4, 'Act 4', 'Halls Of The Dead', "Tasalio's Test", 52, 'choice', '', ['+5 to Intelligence', '+5% to Cold Resistance']),
  row(20, 4, 'Act 4', 'Halls Of The Dead', "Ngamahu's Test", 52, 'choice', '', ['+5 to Strength', '+5% to Fire Resistance']),
  row(21, 4, 'Act 4', 'Trial Of The Ancestors', 'Hinekora', 51, 'passives', PASSIVES),
  row(22, 4, 'Act 4', 'Abandoned Prison', 'Goddess of Justice', 51, 'choice', '', [
    '30% increased Life Recovery from Flasks',
    '30% increased Mana Recovery from Flasks',
  ]),
  row(23, 5, 'Interlude 1', 'Wolvenhold', 'Oswin', 64, 'passives', PASSIVES),
  row(24, 5, 'Interlude 2', 'Khari Bazaar', 'Clearing The Way', 61, 'passives', PASSIVES),
  row(25, 5, 'Interlude 2', 'Khari Crossing', 'Molten Shrine', 61, 'stats', '5% increased maximum Life'),
  row(26, 5, 'Interlude 2', 'Qimah', 'Seven Pillars', 63, 'choice', '', [
    '+5% to all Elemental Resistances',
    '3% increased Movement Speed',
    '15% increased Global Armour, Evasion and Energy Shield',
    '20% increased Presence Area Of Effect',
    '12% increased Cooldown Recovery Rate',
    '+5 to all Attributes',
    '5% increased Experience Gain + -5% to all Elemental Resistances + 3% reduced Movement Speed + 15% reduced Global Armour, Evasion and Energy Shield + 20% reduced Presence Area Of Effect + 12% reduced Cooldown Recovery Rate + 5% reduced Attributes',
  ]),
  row(27, 5, 'Interlude 3', 'Kriar Village', 'Lythara', 61, 'spirit', '+40 to Spirit'),
  row(28, 5, 'Interlude 3', 'Howling Caves', 'Abominable Yeti', 62, 'passives', PASSIVES),
  row(29, 6, 'Act 6 / Epilogue', 'Kingsmarch', 'Siege Of Oriath', 62, 'passives', PASSIVES),
];

/** Trimmed, lower-cased, without one leading "the" and the white space after it. */
function normaliseZone(name: string): string {
  return name
    .trim()
    .toLowerCase()
    .replace(/^the\s+/, '');
}

const TOWN_WORDS = ['hideout', 'encampment', 'caravan'];

/** The rows earned in `zone`, in table order; none in towns and hideouts. */
export function zoneBonuses(zone: string, table: readonly CampaignBonus[] = campaignBonuses): CampaignBonus[] {
  const name = normaliseZone(zone);
  if (name === '' || TOWN_WORDS.some((w) => name.includes(w))) return [];
  return table.filter((b) => {
    const area = normaliseZone(b.area);
    return area !== '' && (area === name || area.includes(name) || name.includes(area));
  });
}

/** `done` with `id` removed everywhere when it holds it, else with `id` appended. */
export function toggledDone(done: readonly unknown[], id: string): unknown[] {
  return done.includes(id) ? done.filter((d) => d !== id) : [...done, id];
}

/** The rows of `zone` not yet ticked in `done`. */
export function pendingBonuses(zone: string, done: readonly unknown[]): CampaignBonus[] {
  return zoneBonuses(zone).filter((b) => !done.includes(b.id));
}

/** What a row grants, as one line: its stat, or for a choice its options joined by " or ". */
export function bonusText(b: Pick<CampaignBonus, 'stat' | 'options'>): string {
  const stat = b.stat.trim();
  if (stat !== '') return stat;
  return b.options
    .map((o) => o.trim())
    .filter((o) => o !== '')
    .join(' or ');
}

export interface BannerRow {
  bonus: CampaignBonus;
  text: string;
}

/** The zone banner's lines: each pending row with what it grants; a row with nothing to name is left out. */
export function bannerRows(pending: readonly CampaignBonus[]): BannerRow[] {
  return pending.map((bonus) => ({ bonus, text: bonusText(bonus) })).filter((r) => r.text !== '');
}
