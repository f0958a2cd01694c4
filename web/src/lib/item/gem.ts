// What a gem's card shows in place of sockets: its level and quality.
import type { ParsedItem } from './types';

export interface GemFacts {
  level: number | null;
  quality: number;
}

/** A gem's level and quality, or null for an item that is no gem. */
export function gemFacts(item: Pick<ParsedItem, 'itemClass' | 'raw' | 'quality'>): GemFacts | null {
  if (!/gems?\b/i.test(item.itemClass)) return null;
  const level = /^Level:\s*(\d+)/m.exec(item.raw);
  return { level: level ? Number(level[1]) : null, quality: item.quality };
}
