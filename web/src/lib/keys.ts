// The page's keyboard shortcuts: which action a key-down asks for.

export type KeyAction = 'hide' | 'scale-up' | 'scale-down' | 'scale-reset' | 'older-entry' | 'newer-entry';

export interface KeyInput {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  /** Tag name of the focused element the key went to (upper or lower case), if any. */
  targetTag?: string | null;
}

export interface KeyContext {
  view: string;
  historyLength: number;
}

const FIELD_TAGS = new Set(['INPUT', 'TEXTAREA', 'SELECT']);

/** The history's keys: Alt+Left or "[" for the next older entry, Alt+Right or "]" for the next newer one. */
export function historyKey(e: Pick<KeyInput, 'key' | 'altKey'>): 'older-entry' | 'newer-entry' | null {
  if ((e.altKey && e.key === 'ArrowLeft') || e.key === '[') return 'older-entry';
  if ((e.altKey && e.key === 'ArrowRight') || e.key === ']') return 'newer-entry';
  return null;
}

/** The first rule that applies decides; null leaves the key alone. */
export function keyAction(e: KeyInput, ctx: KeyContext): KeyAction | null {
  if (e.key === 'Escape') return 'hide';
  const mod = e.ctrlKey || e.metaKey;
  if (mod && (e.key === '=' || e.key === '+')) return 'scale-up';
  if (mod && e.key === '-') return 'scale-down';
  if (mod && e.key === '0') return 'scale-reset';
  const inField = FIELD_TAGS.has((e.targetTag ?? '').toUpperCase());
  if (!inField && ctx.view === 'appraise' && ctx.historyLength > 1) return historyKey(e);
  return null;
}
