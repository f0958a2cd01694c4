// The co-pilot's state: the build picker, build detection and the build sync.
import { defaultModelSlug } from '../config';
import { linkIgnoredText } from '../copilot/deepLink';
import { matchDetectedBuild, stageForAreaLevel } from '../copilot/detection';
import { buildClasses, buildRanks, pickerBuilds } from '../copilot/picker';
import type { BuildPreset } from '../documents';
import { errorText } from '../errors';
import type { DetectedBuild } from '../feeds';
import { appraiseItem } from '../item/appraise';
import type { BuildState } from './build.svelte';
import type { PageDeps } from './deps';
import type { FeedsState } from './feeds.svelte';
import { isStageLevel } from '../settings/restore';
import type { WeaponState } from './weapon.svelte';
import type { ZoneState } from './zone.svelte';
import { isRecord } from '../record';

export const NO_DETECTION_TEXT =
  'No Tarvik .filter/.build or equipped weapon found yet — pick your build below or hover your weapon in-game and press Ctrl+Shift+E.';
export const SYNC_FAILED_TEXT = 'Failed syncing files';
/** The weapon fallback's lowest build-fit score. */
export const WEAPON_DETECT_MIN_SCORE = 35;

export interface CopilotSlices {
  build: BuildState;
  feeds: FeedsState;
  weapon: WeaponState;
  zone: ZoneState;
}

export class CopilotState {
  /** Text of the last build detection. */
  detectMessage = $state('');
  /** Syncs waiting for their reply: a second link during a sync starts a second one. */
  #syncsRunning = $state(0);
  syncMessage = $state('');
  syncError = $state('');
  #pickerOpen = $state(false);
  #buildSearch = $state('');
  #classFilter = $state('all');

  readonly buildRanks = $derived(buildRanks(this.#builds()));
  readonly buildClasses = $derived(buildClasses(this.#builds()));
  readonly pickerBuilds = $derived(pickerBuilds(this.#builds(), this.#classFilter, this.#buildSearch));

  #invoke: PageDeps['invoke'];
  #s: CopilotSlices;

  /** A build sync is waiting for its reply. */
  get syncing(): boolean {
    return this.#syncsRunning > 0;
  }

  constructor(invoke: PageDeps['invoke'], slices: CopilotSlices) {
    this.#invoke = invoke;
    this.#s = slices;
  }

  #builds(): BuildPreset[] {
    return this.#s.feeds.builds;
  }

  get pickerOpen(): boolean {
    return this.#pickerOpen;
  }

  openPicker(): void {
    this.#pickerOpen = true;
  }

  togglePicker(): void {
    this.#pickerOpen = !this.#pickerOpen;
  }

  get classFilter(): string {
    return this.#classFilter;
  }

  /** The picker's search text. */
  get buildSearch(): string {
    return this.#buildSearch;
  }
  searchBuilds(text: string): void {
    this.#buildSearch = text;
  }

  /** A class chip: that class, or back to every class when it is the chosen one; 'all' shows every class. */
  chooseClass(slug: string): void {
    this.#classFilter = slug === 'all' || this.#classFilter === slug ? 'all' : slug;
  }

  /** A row of the picker: that build becomes the player's pick and the picker closes. */
  pickBuild(key: string): void {
    this.#s.build.pick(key);
    this.detectMessage = '';
    this.#pickerOpen = false;
  }

  /**
   * A detection that came with the documents: a build the list holds becomes the chosen build, unless the
   * player picked one (the caller checks).
   */
  applyDetection(detected: DetectedBuild, builds: readonly BuildPreset[]): void {
    const build = matchDetectedBuild(detected, builds);
    if (!build) return;
    this.#s.build.detected(build.key, detected.source ?? '');
    if (isStageLevel(detected.stage_level)) this.#s.build.setActiveStage(detected.stage_level);
    this.detectMessage = `Auto-detected from ${detected.source ?? ''}.`;
  }

  /** The player gives up their pick: detection decides again, starting now. */
  returnToDetection(): Promise<void> {
    this.#s.build.forgetPick();
    return this.autoDetectBuild();
  }

  /** The Auto-Detect button: the game's files first, then the saved weapon's best build fit. */
  async autoDetectBuild(): Promise<void> {
    this.detectMessage = '';
    const builds = this.#builds();
    let found: { build: BuildPreset; source: string; stage: number | null } | null = null;
    try {
      // A reply of the wrong shape is no detection.
      const reply: unknown = await this.#invoke('detect_active_build');
      const detected = isRecord(reply) ? (reply as DetectedBuild) : null;
      const build = matchDetectedBuild(detected, builds);
      if (build && detected) {
        const stage = typeof detected.stage_level === 'number' ? detected.stage_level : null;
        found = { build, source: detected.source ?? '', stage };
      }
    } catch {
      // A rejected call counts as no detection.
    }
    const weapon = this.#s.weapon.savedWeapon;
    if (!found && weapon && builds.length > 0) {
      const best = appraiseItem(weapon, builds, this.#s.feeds.economy).best;
      if (best && best.score >= WEAPON_DETECT_MIN_SCORE) {
        found = { build: best.preset, source: `Equipped weapon (${weapon.baseName})`, stage: null };
      }
    }
    if (!found) {
      this.detectMessage = NO_DETECTION_TEXT;
      this.#pickerOpen = true;
      return;
    }
    this.#s.build.detected(found.build.key, found.source);
    const stage = found.stage ?? stageForAreaLevel(this.#s.zone.areaLevel);
    if (isStageLevel(stage)) this.#s.build.setActiveStage(stage);
    this.detectMessage = `Auto-detected ${found.build.title} from ${found.source}.`;
    this.#pickerOpen = false;
  }

  /** A sync link dropped for want of a build list: the sync area says so. */
  linkIgnored(build: string): void {
    this.syncMessage = '';
    this.syncError = linkIgnoredText(build);
  }

  /** Writes a build's loot filter and build-planner file into the game folder; a key naming no build does nothing. */
  async syncBuild(key: string = this.#s.build.activeBuildKey, stage: number = this.#s.build.activeStage, modelSlug?: string | null): Promise<void> {
    const build = this.#builds().find((b) => b.key === key);
    if (!build) return;
    // Syncing a build makes it the player's choice, as picking it does.
    this.#s.build.pick(build.key);
    this.#syncsRunning += 1;
    this.syncMessage = '';
    this.syncError = '';
    try {
      const reply: unknown = await this.#invoke('sync_build_to_poe2', {
        classSlug: build.class_slug,
        slug: build.slug,
        stageLevel: stage,
        modelSlug: modelSlug || defaultModelSlug,
      });
      const r = isRecord(reply) ? reply : {};
      if (typeof r.poe2_dir === 'string') this.#s.feeds.poe2Dir = r.poe2_dir;
      this.syncMessage =
        r.build_path != null
          ? `Synced Loot Filter + Lv ${stage} .build directly into PoE2!`
          : `Synced Tarvik-${build.class_slug}-${build.slug}.filter directly into PoE2!`;
    } catch (e) {
      this.syncError = errorText(e) || SYNC_FAILED_TEXT;
    } finally {
      this.#syncsRunning -= 1;
    }
  }
}
