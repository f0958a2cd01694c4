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
  const divEx = appraisalDivineEx(economy);
  const league = economyLeague(economy);
  if (item.rarity.toLowerCase() === 'unique') {
    for (const n of names) {
      const u = entryOf(economy.uniques_by_name, n);
      if (u) {
        return {
          kind: 'Unique',
          name: u.name,
          base: u.base,
          icon: u.icon,
          price_ex: u.price_ex,
          divEx,
          league,
          tradeQueryPayload: buildUniqueQuery(u.name, u.base),
        };
      }
    }
  }
  for (const n of names) {
    const c = entryOf(economy.currencies_by_name, n);
    if (c) {
      return {
        kind: 'Currency / Stackable',
        name: c.name,
        base: c.cat,
        icon: c.icon,
        price_ex: c.price_ex,
        divEx,
        league,
        tradeQueryPayload: buildCurrencyQuery(c.name),
      };
    }
  }
  return null;
}
