// Every coloured box, chip and badge of the page takes its classes from one tone table.
import type { GradeTone } from './item/types';

export type Tone = 'best' | 'good' | 'gold' | 'bad' | 'neutral' | 'muted' | 'blue' | 'purple' | 'amber';

interface ToneClasses {
  /** A panel: border, tinted background, text. */
  box: string;
  /** A small rounded label. */
  chip: string;
  /** Text only. */
  text: string;
  /** A border's colour alone (the result card's edge). */
  edge: string;
}

export const TONES: Record<Tone, ToneClasses> = {
  best: {
    box: 'border-emerald-300/70 bg-emerald-500/15 text-emerald-50',
    chip: 'border-emerald-300/70 bg-emerald-400/25 text-emerald-50',
    text: 'text-emerald-200',
    edge: 'border-emerald-300/80',
  },
  good: {
    box: 'border-emerald-400/45 bg-emerald-500/10 text-emerald-100',
    chip: 'border-emerald-400/45 bg-emerald-500/15 text-emerald-200',
    text: 'text-emerald-300',
    edge: 'border-emerald-400/60',
  },
  gold: {
    box: 'border-gold-400/50 bg-gold-500/10 text-gold-200',
    chip: 'border-gold-400/50 bg-gold-500/15 text-gold-200',
    text: 'text-gold-300',
    edge: 'border-gold-400/60',
  },
  bad: {
    box: 'border-rose-500/45 bg-rose-950/50 text-rose-100',
    chip: 'border-rose-400/45 bg-rose-500/15 text-rose-200',
    text: 'text-rose-300',
    edge: 'border-rose-500/60',
  },
  neutral: {
    box: 'border-obsidian-700 bg-obsidian-900/70 text-parchment-100',
    chip: 'border-obsidian-700 bg-obsidian-800 text-parchment-100/85',
    text: 'text-parchment-100/85',
    edge: 'border-obsidian-700',
  },
  muted: {
    box: 'border-obsidian-800 bg-obsidian-950/60 text-parchment-200/70',
    chip: 'border-obsidian-700 bg-obsidian-900 text-parchment-200/55',
    text: 'text-parchment-200/55',
    edge: 'border-obsidian-800',
  },
  blue: {
    box: 'border-sky-400/45 bg-sky-500/10 text-sky-100',
    chip: 'border-sky-400/45 bg-sky-500/15 text-sky-200',
    text: 'text-sky-300',
    edge: 'border-sky-400/50',
  },
  purple: {
    box: 'border-violet-400/45 bg-violet-500/10 text-violet-100',
    chip: 'border-violet-400/45 bg-violet-500/15 text-violet-200',
    text: 'text-violet-300',
    edge: 'border-violet-400/50',
  },
  amber: {
    box: 'border-amber-400/30 bg-amber-500/10 text-amber-100',
    chip: 'border-amber-400/40 bg-amber-500/20 text-amber-100',
    text: 'text-amber-200',
    edge: 'border-amber-400/50',
  },
};

/** A grade's tone as a colour: green for jackpot and strong, gold for mid, red otherwise. */
export function gradeTone(tone: GradeTone | null | undefined): Tone {
  if (tone === 'jackpot' || tone === 'strong') return 'good';
  if (tone === 'mid') return 'gold';
  return 'bad';
}

/** Text colours of item names by their style (see appraisal/card.ts). */
export const RARITY_TEXT: Record<'unique' | 'rare' | 'magic' | 'gold' | 'white', string> = {
  unique: 'text-poe-unique',
  rare: 'text-poe-rare',
  magic: 'text-poe-magic',
  gold: 'text-gold-300',
  white: 'text-parchment-50',
};
