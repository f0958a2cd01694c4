// A small coloured chip of a panel: its text and colour step.
// The names are the page's tone names.
export type ChipTone = 'gold' | 'good' | 'bad' | 'blue' | 'muted' | 'purple' | 'amber';

export interface PanelChip {
  text: string;
  tone: ChipTone;
  bold?: boolean;
}
