// The three built-in example items of the empty state.
export type ExampleKind = 'waystone' | 'unique' | 'ring';

const WAYSTONE = [
  'Item Class: Waystones',
  'Rarity: Rare',
  'Dread Path',
  'Waystone (Tier 15)',
  '--------',
  'Waystone Tier: 15',
  'Waystone Drop Chance: +145%',
  'Item Rarity: +55%',
  'Monster Pack Size: +22%',
  'Revives Available: 2',
  '--------',
  'Monsters Cannot Be Leeched From',
  'Players are Cursed with Elemental Weakness',
  'Monsters gain 28% of Damage as Extra Chaos Damage',
];

const UNIQUE = [
  'Item Class: Belts',
  'Rarity: Unique',
  'Headhunter',
  'Heavy Belt',
  '--------',
  'Sockets: S',
  '--------',
  'Item Level: 80',
  '--------',
  '{ Implicit Modifier }',
  '+25(20-30)% reduced Stun Threshold (implicit)',
  '--------',
  '+56(40-60) to maximum Life',
  '+35(20-40) to Strength',
  '+28(20-40) to Dexterity',
  '29(20-30)% increased Damage with Hits against Rare monsters',
  'When you kill a Rare monster, you gain its Modifiers for 60 seconds',
];

const RING = [
  'Item Class: Rings',
  'Rarity: Rare',
  'Brimstone Band',
  'Sapphire Ring',
  '--------',
  'Item Level: 81',
  '--------',
  '{ Implicit Modifier }',
  '+24(20-30)% to Cold Resistance (implicit)',
  '--------',
  '{ Prefix Modifier "Glaciated" (Tier: 1) }',
  'Adds 14(10-16) to 29(24-34) Cold Damage to Attacks',
  '{ Prefix Modifier "Vigorous" (Tier: 2) }',
  '+96(90-109) to Maximum Life',
  '{ Suffix Modifier "of Excavation" (Tier: 2) }',
  '26(21-28)% increased Rarity of Items found',
  '{ Suffix Modifier "of the Rainbow" (Tier: 1) }',
  '+14(12-16)% to all Elemental Resistances',
  '{ Suffix Modifier "of Bameth" (Tier: 2) }',
  '+23(20-27)% to Chaos Resistance',
];

/** The example text for a kind: "waystone", "unique", anything else the rare ring. */
export function exampleText(kind: string): string {
  const lines = kind === 'waystone' ? WAYSTONE : kind === 'unique' ? UNIQUE : RING;
  return lines.join('\n');
}
