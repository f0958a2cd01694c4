// The active build's slots the shop offers, and the chosen one.
import type { BuildPreset, BuildSlot } from '../documents';

const str = (v: unknown): string => (typeof v === 'string' ? v : '');

/** A slot's name in the shop: its lower-cased key, or its lower-cased display name without a key. */
export function shopSlotName(slot: BuildSlot): string {
  const key = str(slot.key);
  return (key !== '' ? key : str(slot.slot)).toLowerCase();
}

/** The build's slots that have affixes, the first of each name, in the build's order. */
export function shopSlots(build: BuildPreset | null | undefined): BuildSlot[] {
  const slots = Array.isArray(build?.slots) ? build.slots : [];
  const taken = new Set<string>();
  const out: BuildSlot[] = [];
  for (const slot of slots) {
    if (typeof slot !== 'object' || slot === null) continue;
    if (!Array.isArray(slot.affixes) || slot.affixes.length === 0) continue;
    const name = shopSlotName(slot);
    if (taken.has(name)) continue;
    taken.add(name);
    out.push(slot);
  }
  return out;
}

/** The slot named by the chosen key, else the first usable slot, else null. */
export function shopSlot(slots: readonly BuildSlot[], slotKey: string): BuildSlot | null {
  const wanted = slotKey.toLowerCase();
  return slots.find((s) => shopSlotName(s) === wanted) ?? slots[0] ?? null;
}
