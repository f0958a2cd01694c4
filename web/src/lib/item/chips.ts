// A small coloured chip of a panel: its text and colour step.
export type ChipTone = 'gold' | 'green' | 'blue' | 'muted' | 'red' | 'purple' | 'amber';

export interface PanelChip {
  text: string;
  tone: ChipTone;
  bold?: boolean;
}
