// Small hand-made builds for focused tests.
import type { BuildPreset, BuildSlot, SlotAffix } from '../../documents';

export function slot(key: string, affixes: [label: string, weight: number][], extra: Partial<BuildSlot> = {}): BuildSlot {
  return {
    key,
    slot: key.charAt(0).toUpperCase() + key.slice(1),
    affixes: affixes.map(([label, weight]): SlotAffix => ({ label, weight, affix: 'prefix' })),
    ...extra,
  };
}

export function build(key: string, slots: BuildSlot[], extra: Partial<BuildPreset> = {}): BuildPreset {
  const [classSlug, slug] = key.split('/');
  return {
    key,
    slug,
    class_slug: classSlug,
    class_name: classSlug[0].toUpperCase() + classSlug.slice(1),
    title: slug.replace(/-/g, ' ').replace(/\b\w/g, (c) => c.toUpperCase()),
    slots,
    ...extra,
  };
}
