// The card's panels in the page state, against the sample data site's documents: what each check makes
// of the card (grade, verdict chip, panel, rows) and what re-checks it.
import { describe, expect, it, vi } from 'vitest';
import { STORAGE_KEYS as K } from '../settings/storage';
import { exampleText } from '../appraisal/examples';
import { itemText } from '../item/__fixtures__';
import { harness, useFakeTimers } from './__support__/harness';

useFakeTimers();

const files = import.meta.glob('../../../../scripts/dev_sites/site/poe2/data/*.json', { eager: true, import: 'default' }) as Record<string, unknown>;
const doc = (name: string) => Object.entries(files).find(([path]) => path.endsWith(`/${name}`))?.[1];
const present = ['build-weights.json', 'economy-live.json', 'anoints.json'].every((n) => doc(n) !== undefined);

const DREAD = exampleText('waystone');

async function started(activeBuild: string) {
  const h = harness({ [K.activeBuild]: activeBuild });
  h.feeds.reply = {
    ...h.feeds.reply!,
    build_weights: doc('build-weights.json'),
    economy: doc('economy-live.json'),
    anoints: doc('anoints.json'),
  };
  h.page.start();
  await vi.runAllTimersAsync();
  return h;
}

const trades = (h: Awaited<ReturnType<typeof started>>) => h.calls.filter(([cmd]) => cmd === 'query_trade2');

describe.skipIf(!present)('the panels in the page state', () => {
  it('a waystone is checked against the active build and again when the build changes', async () => {
    const h = await started('warrior/earthquake-titan');
    const a = h.page.appraisal;
    a.appraiseText(DREAD);
    expect(a.waystoneCheck?.verdict).toBe('BRICK');
    expect([a.verdictLabel, a.cardCase, a.shownGrade?.letter]).toEqual(['WAYSTONE · BRICK', 'waystone', 'D']);
    expect(a.editableFilters).toEqual([]);
    expect([a.baseAdvice, a.craftPotential]).toEqual([null, null]);

    h.page.build.setActiveBuild('ranger/deadeye');
    expect(a.waystoneCheck?.verdict).toBe('HIGH RISK');
    expect([a.verdictLabel, a.shownGrade?.letter, a.shownGrade?.numeric]).toEqual(['WAYSTONE · HIGH RISK', 'C', 48]);
    await vi.runAllTimersAsync();
    expect(trades(h)).toEqual([]);
  });

  it('a chance base shows its advice, grade and headline, and gets no rows and no query', async () => {
    const h = await started('ranger/deadeye');
    const a = h.page.appraisal;
    a.appraiseText(itemText('normal-belt-chance'));
    expect(a.baseAdvice?.chanceTarget?.top_unique).toBe('Headhunter');
    expect([a.verdictLabel, a.cardCase]).toEqual(['CHANCE ORB BASE → Headhunter', 'base-advice']);
    expect(a.shownGrade).toMatchObject({ letter: 'S', numeric: 88, tone: 'jackpot' });
    expect([a.editableFilters, a.craftPotential]).toEqual([[], null]);
    await vi.runAllTimersAsync();
    expect(trades(h)).toEqual([]);
  });

  it('a magic base with high potential shows its craft grade; a rare shows the box and its own grade', async () => {
    const h = await started('ranger/deadeye');
    const a = h.page.appraisal;
    a.appraiseText(itemText('magic-ring-craft').replace('Item Level: 82', 'Item Level: 79'));
    expect(a.baseAdvice).toBeNull();
    expect(a.craftPotential).toMatchObject({ tier: 'high', isMagicBase: true, headline: 'ilvl 79 Endgame Magic Base' });
    expect(a.shownGrade).toMatchObject({ letter: 'A', numeric: 76, headline: 'Endgame Craft Base' });

    a.appraiseText(itemText('rare-ring-advanced'));
    expect(a.craftPotential?.isMagicBase).toBe(false);
    expect(a.magicGrade).toBeNull();
    expect(a.shownGrade).toEqual(a.currentAppraisal?.grade);
  });

  it('a rare ring carries the summed resistance row in its rows', async () => {
    const h = await started('ranger/deadeye');
    const a = h.page.appraisal;
    a.appraiseText(itemText('rare-ring-advanced'));
    expect(a.editableFilters.map((r) => [r.label, r.enabled, r.minVal])).toEqual([
      ['Total Elemental Resistance (Pseudo)', true, 52],
      ['+# to maximum Life', true, 76],
      ['+#% to Cold Resistance', false, 19],
      // the all-elemental line is searched by its own stat, not the lightning one its affix asked for
      ['+#% to all Elemental Resistances', false, 11],
    ]);
  });

  it('the anoint inspection follows the active build', async () => {
    const h = await started('ranger/ice-shot-deadeye');
    const a = h.page.appraisal;
    a.appraiseText(itemText('rare-amulet-anointed'));
    expect(a.anointInspection).toMatchObject({ kind: 'amulet', matchesBuildBis: true });
    h.page.build.setActiveBuild('witch/minion-army-infernalist');
    expect(a.anointInspection).toMatchObject({ kind: 'amulet', matchesBuildBis: false, buildBis: { name: 'Lord of Horrors' } });
  });

  it('the card saves and clears the weapon baseline under its key', async () => {
    const h = await started('ranger/deadeye');
    const bow = itemText('rare-bow-advanced');
    h.page.weapon.saveCurrentWeapon(null);
    h.page.appraisal.appraiseText(itemText('rare-ring-plain'));
    h.page.weapon.saveCurrentWeapon(h.page.appraisal.currentItem);
    expect(h.page.weapon.savedWeapon).toBeNull();
    h.page.appraisal.appraiseText(bow);
    h.page.weapon.saveCurrentWeapon(h.page.appraisal.currentItem);
    expect(h.store.getItem(K.equippedWeapon)).toBe(bow.trim());
    h.page.weapon.clearSavedWeapon();
    expect([h.page.weapon.savedWeapon, h.store.getItem(K.equippedWeapon)]).toEqual([null, null]);
  });
});
