import { describe, expect, it } from 'vitest';
import { STASH_SEARCH_LIMIT, sweepAccentStyle, sweepPresets } from './presets';

describe('the sweep presets', () => {
  it('carry the six expressions character for character', () => {
    const q = (s: string) => `"${s}"`;
    expect(sweepPresets.map((p) => [p.id, p.regex])).toEqual([
      [
        'jackpot',
        q(
          String.raw`\+[2-7] to level of|\+[3-9]\d to spirit|(2[5-9]|3[0-5])% increased move|(2\d|[3-9]\d)% increased rarity|\+(1[1-9]|[2-9]\d)% to all elemental|charm slot`,
        ),
      ],
      [
        'jewellery',
        q(
          String.raw`\+[2-7] to level of|\+[3-9]\d to spirit|(2\d|[3-9]\d)% increased rarity|\+(1[1-9]|[2-9]\d)% to all elemental|\+(1[7-9]|[2-4]\d)% to chaos res|adds .* damage to attacks`,
        ),
      ],
      ['jewels', q(String.raw`critical (hit|damage)|(attack|cast) speed|maximum energy shield|minion|shapeshift|maximum .* res`)],
      ['boots-belts', q(String.raw`(2[5-9]|3[0-5])% increased move|charm slot|\+(9\d|1\d\d) to maximum life|\+(1[7-9]|[2-4]\d)% to chaos res`)],
      ['weapons', q(String.raw`\+[2-7] to level of|(1[2-9]\d|2\d\d)% increased phys|as extra (fire|cold|light|chaos)|\+[3-9]\d to spirit`)],
      ['salvage', q('sockets:|quality:')],
    ]);
  });

  it('have the counted lengths, all within the stash search limit', () => {
    expect(sweepPresets.map((p) => p.regex.length)).toEqual([153, 169, 98, 107, 107, 19]);
    for (const p of sweepPresets) expect(p.regex.length).toBeLessThanOrEqual(STASH_SEARCH_LIMIT);
  });
});

describe('card colours', () => {
  it('take the accent family, amber for any other accent, emerald once copied', () => {
    expect(sweepAccentStyle('rose').card).toContain('from-[#28131a]');
    expect(sweepAccentStyle('rose').card).toContain('hover:from-[#341821]');
    expect(sweepAccentStyle('amber')).toEqual(sweepAccentStyle('teal'));
    expect(sweepAccentStyle('constructor')).toEqual(sweepAccentStyle('amber'));
    expect(sweepAccentStyle('gold', true).bar).toBe('bg-emerald-400');
  });
});
