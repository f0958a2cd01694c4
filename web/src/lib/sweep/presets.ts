// The stash sweep's six fixed search expressions and the colours of their cards.

export interface SweepPreset {
  id: string;
  label: string;
  short: string;
  badge: string;
  accent: string;
  tags: string[];
  regex: string;
  desc: string;
}

/** The game's stash search takes at most this many characters. */
export const STASH_SEARCH_LIMIT = 250;

export const sweepPresets: readonly SweepPreset[] = [
  {
    id: 'jackpot',
    label: 'Pass 1: All-In-One Jackpot',
    short: 'Jackpot',
    badge: 'Start Here',
    accent: 'gold',
    tags: ['+2–7 Skills', '30+ Spirit', '25–35% MS', '20%+ Rarity', 'All-Res', 'Charm Slot'],
    regex:
      '"\\+[2-7] to level of|\\+[3-9]\\d to spirit|(2[5-9]|3[0-5])% increased move|(2\\d|[3-9]\\d)% increased rarity|\\+(1[1-9]|[2-9]\\d)% to all elemental|charm slot"',
    desc: 'Lights up the top ~10% of a mixed rare dump tab in one paste.',
  },
  {
    id: 'jewellery',
    label: 'Rings & Amulets',
    short: 'Jewellery',
    badge: 'Rings & Amus',
    accent: 'violet',
    tags: ['+Skills', 'Spirit', 'Rarity', 'All-Res', 'Chaos Res', 'Flat Attack'],
    regex:
      '"\\+[2-7] to level of|\\+[3-9]\\d to spirit|(2\\d|[3-9]\\d)% increased rarity|\\+(1[1-9]|[2-9]\\d)% to all elemental|\\+(1[7-9]|[2-4]\\d)% to chaos res|adds .* damage to attacks"',
    desc: 'Pulls out high-value Rings & Amulets before dumping.',
  },
  {
    id: 'jewels',
    label: 'Meta Jewels',
    short: 'Jewels',
    badge: 'Ruby · Em · Saph',
    accent: 'emerald',
    tags: ['Crit Hit/Dmg', 'Atk/Cast Speed', 'Max ES', 'Minion', 'Shapeshift', 'Max Res'],
    regex: '"critical (hit|damage)|(attack|cast) speed|maximum energy shield|minion|shapeshift|maximum .* res"',
    desc: 'Highlights sellable Patch 1.0 Ruby, Emerald & Sapphire Jewels.',
  },
  {
    id: 'boots-belts',
    label: 'Boots & Belts',
    short: 'Boots/Belts',
    badge: 'Armour',
    accent: 'sky',
    tags: ['25–35% MS', 'Charm Slot', '90+ Life', '17%+ Chaos Res'],
    regex: '"(2[5-9]|3[0-5])% increased move|charm slot|\\+(9\\d|1\\d\\d) to maximum life|\\+(1[7-9]|[2-4]\\d)% to chaos res"',
    desc: 'Flags fast boots, extra Charm belts & T1–T2 Life/Chaos Res.',
  },
  {
    id: 'weapons',
    label: 'Weapons & Wands',
    short: 'Weapons',
    badge: 'DPS & +Skills',
    accent: 'rose',
    tags: ['+2–7 Skills', '120%+ Phys', 'Gain as Extra', '30+ Spirit'],
    regex: '"\\+[2-7] to level of|(1[2-9]\\d|2\\d\\d)% increased phys|as extra (fire|cold|light|chaos)|\\+[3-9]\\d to spirit"',
    desc: 'Spots +Skill caster sticks, high % Phys & Spirit Sceptres.',
  },
  {
    id: 'salvage',
    label: 'Pass 2: Salvage Bench',
    short: 'Salvage',
    badge: 'Before Vendoring',
    accent: 'amber',
    tags: ['Sockets → Artificer Shards', 'Quality → Whetstones & Scraps'],
    regex: '"sockets:|quality:"',
    desc: 'Pull out every Socketed & Quality item for currency shards before clearing the tab.',
  },
];

/** The classes a card takes from its colour family (or, once copied, the emerald "copied" look). */
export interface SweepCardStyle {
  bar: string;
  card: string;
  badge: string;
  title: string;
  tag: string;
}

// Full class names, so that the style sheet's scan finds every one of them.
const FAMILIES: Record<string, SweepCardStyle> = {
  gold: {
    bar: 'bg-gold-400',
    card: 'border-gold-500/40 hover:border-gold-400/80 bg-linear-135 from-[#281e0e] hover:from-[#322510] to-obsidian-950',
    badge: 'border-gold-500/50 bg-gold-500/15 text-gold-300',
    title: 'text-gold-200',
    tag: 'border-gold-500/30 bg-gold-500/10 text-gold-200/90',
  },
  violet: {
    bar: 'bg-violet-400',
    card: 'border-violet-500/40 hover:border-violet-400/80 bg-linear-135 from-[#1d152a] hover:from-[#261b38] to-obsidian-950',
    badge: 'border-violet-500/50 bg-violet-500/15 text-violet-300',
    title: 'text-violet-200',
    tag: 'border-violet-500/30 bg-violet-500/10 text-violet-200/90',
  },
  emerald: {
    bar: 'bg-emerald-400',
    card: 'border-emerald-500/40 hover:border-emerald-400/80 bg-linear-135 from-[#0f231b] hover:from-[#143024] to-obsidian-950',
    badge: 'border-emerald-500/50 bg-emerald-500/15 text-emerald-300',
    title: 'text-emerald-200',
    tag: 'border-emerald-500/30 bg-emerald-500/10 text-emerald-200/90',
  },
  sky: {
    bar: 'bg-sky-400',
    card: 'border-sky-500/40 hover:border-sky-400/80 bg-linear-135 from-[#0e1f2c] hover:from-[#132b3d] to-obsidian-950',
    badge: 'border-sky-500/50 bg-sky-500/15 text-sky-300',
    title: 'text-sky-200',
    tag: 'border-sky-500/30 bg-sky-500/10 text-sky-200/90',
  },
  rose: {
    bar: 'bg-rose-400',
    card: 'border-rose-500/40 hover:border-rose-400/80 bg-linear-135 from-[#28131a] hover:from-[#341821] to-obsidian-950',
    badge: 'border-rose-500/50 bg-rose-500/15 text-rose-300',
    title: 'text-rose-200',
    tag: 'border-rose-500/30 bg-rose-500/10 text-rose-200/90',
  },
  amber: {
    bar: 'bg-amber-400',
    card: 'border-amber-500/40 hover:border-amber-400/80 bg-linear-135 from-[#261a0d] hover:from-[#302111] to-obsidian-950',
    badge: 'border-amber-500/50 bg-amber-500/15 text-amber-300',
    title: 'text-amber-200',
    tag: 'border-amber-500/30 bg-amber-500/10 text-amber-200/90',
  },
};

const COPIED: SweepCardStyle = {
  bar: 'bg-emerald-400',
  card: 'border-emerald-400 bg-linear-135 from-[#143024] to-obsidian-950 shadow-[0_0_18px_rgba(52,211,153,0.35)]',
  badge: 'border-emerald-400/70 bg-emerald-500/25 text-emerald-200',
  title: 'text-emerald-200',
  tag: 'border-emerald-400/40 bg-emerald-500/15 text-emerald-100',
};

/** The card's classes by `accent`; an accent outside the five named families takes amber. */
export function sweepAccentStyle(accent: string, copied = false): SweepCardStyle {
  if (copied) return COPIED;
  return Object.hasOwn(FAMILIES, accent) ? FAMILIES[accent] : FAMILIES.amber;
}
