// The shop's budget chips and the price limit each sends, in its own currency.

export interface Budget {
  id: string;
  label: string;
  maxPriceAmount: number | null;
  maxPriceCurrency: 'exalted' | 'divine';
}

export const BUDGETS: readonly Budget[] = [
  { id: '10ex', label: '≤ 10 Ex', maxPriceAmount: 10, maxPriceCurrency: 'exalted' },
  { id: '40ex', label: '≤ 40 Ex', maxPriceAmount: 40, maxPriceCurrency: 'exalted' },
  { id: '1div', label: '≤ 1 Div', maxPriceAmount: 1, maxPriceCurrency: 'divine' },
  { id: '5div', label: '≤ 5 Div', maxPriceAmount: 5, maxPriceCurrency: 'divine' },
  { id: 'any', label: 'Any', maxPriceAmount: null, maxPriceCurrency: 'exalted' },
];

export const DEFAULT_BUDGET = '1div';

/** The price limit of a budget id; an unknown id counts as "any". */
export function shopBudgetLimit(id: string): Pick<Budget, 'maxPriceAmount' | 'maxPriceCurrency'> {
  const b = BUDGETS.find((x) => x.id === id) ?? BUDGETS[BUDGETS.length - 1];
  return { maxPriceAmount: b.maxPriceAmount, maxPriceCurrency: b.maxPriceCurrency };
}
