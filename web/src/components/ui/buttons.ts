// Class lists of the page's action buttons and toggle chips.

/** A main action (gold). */
export const PRIMARY_BUTTON =
  'rounded-lg border border-gold-400/60 bg-gold-500/15 px-2.5 py-1.5 text-[0.74rem] font-semibold text-gold-200 transition-colors duration-150 hover:bg-gold-500/25 disabled:cursor-not-allowed disabled:opacity-40 disabled:hover:bg-gold-500/15';

/** A secondary action. */
export const SECONDARY_BUTTON =
  'rounded-lg border border-obsidian-700 bg-obsidian-900 px-2.5 py-1.5 text-[0.74rem] font-semibold text-parchment-100 transition-colors duration-150 hover:border-gold-400/50 hover:text-gold-200 disabled:cursor-not-allowed disabled:opacity-40';

/** A chip that can be switched on; `on` highlights it. */
export function toggleChip(on: boolean): string {
  return `rounded-md border px-2 py-0.5 text-[0.7rem] font-semibold transition-colors duration-150 ${
    on ? 'border-gold-400/70 bg-gold-500/20 text-gold-200' : 'border-obsidian-700 bg-obsidian-900 text-parchment-200/75 hover:border-gold-400/40'
  }`;
}

/** A number field without the spin buttons, which would cover its digits in a narrow field. */
export const NO_SPIN = '[appearance:textfield] [&::-webkit-inner-spin-button]:appearance-none [&::-webkit-outer-spin-button]:appearance-none';

/** A small number field of a filter row. */
export const NUMBER_FIELD = `rounded border border-obsidian-700 bg-obsidian-900 px-1 py-0.5 text-right font-mono text-[0.72rem] text-parchment-100 ${NO_SPIN}`;
