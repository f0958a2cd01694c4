// Price texts in exalted and divine orbs.
import { oneDecimal, roundHalfUp } from './numbers';

export const DEFAULT_DIVINE_EX = 214;

/** Whether a price reaches `times` divine orbs. A divine value that is not a positive number (an economy
 *  document with `divine_ex` 0) converts nothing, so no price reads as "~Infinity Div". */
export function atLeastDivines(priceEx: number, divineEx: number, times = 1): boolean {
  return divineEx > 0 && priceEx >= times * divineEx;
}

/** "~5.1 Div", "~45 Ex" or "~9.5 Ex". */
export function formatEstimate(priceEx: number, divineEx = DEFAULT_DIVINE_EX): string {
  if (atLeastDivines(priceEx, divineEx)) return `~${oneDecimal(priceEx / divineEx)} Div`;
  if (priceEx >= 10) return `~${roundHalfUp(priceEx)} Ex`;
  return `~${oneDecimal(priceEx)} Ex`;
}

/** A short amount of exalted orbs: whole, and under 1 with one decimal (an emotion at 0.4 ex is not "0"). */
export function exAmount(priceEx: number): string {
  return priceEx < 1 ? oneDecimal(priceEx) : String(roundHalfUp(priceEx));
}

// One formatter per locale: making one is far dearer than formatting with it.
const formatters = new Map<string | undefined, Intl.NumberFormat>();
function wholeNumbers(locale: string | undefined): Intl.NumberFormat {
  let f = formatters.get(locale);
  if (!f) formatters.set(locale, (f = new Intl.NumberFormat(locale, { maximumFractionDigits: 0 })));
  return f;
}

/** As formatEstimate, with the exalted amount grouped in the user's locale beside a divine price. */
export function formatPrice(priceEx: number, divineEx = DEFAULT_DIVINE_EX, locale?: string): string {
  if (atLeastDivines(priceEx, divineEx)) {
    const ex = wholeNumbers(locale).format(roundHalfUp(priceEx));
    return `~${oneDecimal(priceEx / divineEx)} Div (${ex} Ex)`;
  }
  return formatEstimate(priceEx, divineEx);
}
