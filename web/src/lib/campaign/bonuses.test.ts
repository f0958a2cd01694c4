import { describe, expect, it } from 'vitest';
import { bannerRows, bonusText, campaignBonuses, pendingBonuses, toggledDone, zoneBonuses } from './bonuses';

describe('the campaign table', () => {
  it('has the 29 rows with their ids in order and the category counts', () => {
    expect(campaignBonuses.map((b) => b.id)).toEqual([
      'quest-1-beira',
      'quest-2-crowbell',
      'quest-3-king-in-the-mists',
      'quest-4-una-s-lute',
      'quest-5-candlemass',
      'quest-6-kabala',
      'quest-7-medallion',
      'quest-8-the-final-letter',
      'quest-9-sisters-of-garukhan-shrine',
      'quest-10-mighty-silverfist',
      'quest-11-ignagduk',
      'quest-12-venom-draught',
      'quest-13-blackjaw',
      'quest-14-blood-sacrifice',
      'quest-15-blind-beast',
      'quest-16-silent-hall',
      'quest-17-tribal-medicine',
      'quest-18-tawhoa-s-test',
      'quest-19-tasalio-s-test',
      'quest-20-ngamahu-s-test',
      'quest-21-hinekora',
      'quest-22-goddess-of-justice',
      'quest-23-oswin',
      'quest-24-clearing-the-way',
      'quest-25-molten-shrine',
      'quest-26-seven-pillars',
      'quest-27-lythara',
      'quest-28-abominable-yeti',
      'quest-29-siege-of-oriath',
    ]);
    const count = (c: string) => campaignBonuses.filter((b) => b.category === c).length;
    expect([count('passives'), count('choice'), count('resistances'), count('spirit'), count('stats')]).toEqual([12, 8, 3, 3, 3]);
    for (const b of campaignBonuses) {
      expect(b.passive_points).toBe(b.category === 'passives' ? 2 : 0);
      expect(b.stat === '').toBe(b.category === 'choice');
      expect(b.options.length > 0).toBe(b.category === 'choice');
    }
  });
});

describe('zone bonuses', () => {
  const ids = (zone: string) => zoneBonuses(zone).map((b) => b.id.split('-')[1]);

  it.each([
    ['The Halls of the Dead', ['18', '19', '20']],
    ['Halls Of The Dead', ['18', '19', '20']],
    ['Eye of Hinekora', ['16', '17']],
    ['Deshar', ['8', '9']],
    ['Spires of Deshar', ['8', '9']],
    ['ogham farmlands ', ['4']],
    ['Clearfell Encampment', []],
    ['The Khari Bazaar Caravan', []],
    ["Jiquani's Hideout", []],
    ['  ', []],
    ['Kingsmarch', ['29']],
    ['The Grelwood', []],
    ['Theatre of Blood', []],
  ])('%s', (zone, expected) => {
    expect(ids(zone)).toEqual(expected);
  });

  it('leaves ticked rows out of the pending ones', () => {
    expect(pendingBonuses('The Halls of the Dead', ['quest-19-tasalio-s-test', 'unknown']).map((b) => b.source)).toEqual(["Tawhoa's Test", "Ngamahu's Test"]);
    expect(pendingBonuses('', [])).toEqual([]);
  });
});

describe('ticking', () => {
  it('appends an id, removes every copy of it, and appends it again at the end', () => {
    let done: unknown[] = ['quest-1-beira'];
    done = toggledDone(done, 'quest-5-candlemass');
    expect(done).toEqual(['quest-1-beira', 'quest-5-candlemass']);
    done = toggledDone(['quest-1-beira', 'quest-5-candlemass', 'quest-1-beira'], 'quest-1-beira');
    expect(done).toEqual(['quest-5-candlemass']);
    expect(toggledDone(done, 'quest-1-beira')).toEqual(['quest-5-candlemass', 'quest-1-beira']);
  });
});

describe('what a row grants', () => {
  const bonus = (stat: string, options: string[] = []) => ({ ...campaignBonuses[0], id: `x-${stat}-${options.length}`, stat, options });

  it.each([
    ['a stat', campaignBonuses[0], '+10% to Cold Resistance'],
    ['a choice of two', campaignBonuses[17], '+5 to Dexterity or +5% to Lightning Resistance'],
    [
      'a choice of three',
      campaignBonuses[11],
      '25% increased Stun Threshold or 30% increased Elemental Ailment Threshold or 25% increased Mana Regeneration Rate',
    ],
    ['blank options are left out', bonus('', [' ', '+5 to Strength', '']), '+5 to Strength'],
    ['nothing at all', bonus('  ', []), ''],
  ])('%s', (_n, b, text) => {
    expect(bonusText(b)).toBe(text);
  });

  it('the banner names every choice of the Halls of the Dead and draws no row without text', () => {
    const rows = bannerRows([...zoneBonuses('The Halls of the Dead'), bonus('', [])]);
    expect(rows.map((r) => `${r.bonus.source} → ${r.text}`)).toEqual([
      "Tawhoa's Test → +5 to Dexterity or +5% to Lightning Resistance",
      "Tasalio's Test → +5 to Intelligence or +5% to Cold Resistance",
      "Ngamahu's Test → +5 to Strength or +5% to Fire Resistance",
    ]);
    expect(bannerRows([bonus('', ['', ' '])])).toEqual([]);
  });
});
