// Timing marks of the main road (an "appraise-item" event until its card is on screen), written only
// while a benchmark asks for them by setting `__TARVIK_MARKS__` on the page's global object.
const enabled = () => (globalThis as { __TARVIK_MARKS__?: unknown }).__TARVIK_MARKS__ === true;

export const APPRAISE_START_MARK = 'tarvik:appraise-item';
export const CARD_UPDATED_MARK = 'tarvik:card-updated';
export const CARD_PAINTED_MARK = 'tarvik:card-painted';

export function markAppraiseStart(): void {
  if (enabled()) performance.mark(APPRAISE_START_MARK);
}

/** Marks the card's document as updated now, and as painted once the frame that shows it is drawn. */
export function markCardPainted(): void {
  if (!enabled() || typeof requestAnimationFrame === 'undefined') return;
  performance.mark(CARD_UPDATED_MARK);
  requestAnimationFrame(() => setTimeout(() => performance.mark(CARD_PAINTED_MARK), 0));
}
