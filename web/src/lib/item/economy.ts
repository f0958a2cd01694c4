// The economy document's entry for an item: a unique by name, else a currency or stackable.
import type { EconomyFeed } from '../documents';
import type { EconomyMatch, ParsedItem } from './types';
import { appraisalDivineEx, economyLeague } from '../feeds';
import { buildCurrencyQuery, buildUniqueQuery } from './query';

function entryOf<T>(table: Record<string, T> | null | undefined, key: string): T | undefined {
  if (typeof table !== 'object' || table === null || !Object.hasOwn(table, key)) return undefined;
  const entry = table[key];
  return typeof entry === 'object' && entry !== null ? entry : undefined;
}

/** The item's economy entry, or null. */
export function lookupEconomy(item: ParsedItem, economy: EconomyFeed | null | undefined): EconomyMatch | null {
  if (typeof economy !== 'object' || economy === null) return null;
  const names = [item.titleName, item.baseName].map((n) => n.trim().toLowerCase()).filter((n) => n !== '');
  const priced = (kind: EconomyMatch['kind'], entry: { name: string; icon: string; price_ex: number }, base: string) => ({
    kind,
    name: entry.name,
    base,
    icon: entry.icon,
    price_ex: entry.price_ex,
    divEx: appraisalDivineEx(economy),
    league: economyLeague(economy),
    tradeQueryPayload: kind === 'Unique' ? buildUniqueQuery(entry.name, base) : buildCurrencyQuery(entry.name),
  });
  if (item.rarity.toLowerCase() === 'unique') {
    for (const n of names) {
      const u = entryOf(economy.uniques_by_name, n);
      if (u) return priced('Unique', u, u.base);
    }
  }
  for (const n of names) {
    const c = entryOf(economy.currencies_by_name, n);
    if (c) return priced('Currency / Stackable', c, c.cat);
  }
  return null;
}
