// The chosen build and stage, stored together whenever either changes (after the start-up restore), and
// whose choice the build is: the player's own pick, kept under `tarvik_my_build` across starts, wins over
// a build detected from the game's files.
import type { BuildPreset } from '../documents';
import { DEFAULT_BUILD_KEY, DEFAULT_STAGE } from '../settings/restore';
import { readKey, removeKey, STORAGE_KEYS as K, writeKey, type StoreSource } from '../settings/storage';

/** Where the chosen build came from: the player's pick, a detection (with its source), or neither. */
export type BuildChoice = { kind: 'pick' } | { kind: 'detected'; source: string } | { kind: 'none' };

export class BuildState {
  #activeBuildKey = $state(DEFAULT_BUILD_KEY);
  #activeStage = $state(DEFAULT_STAGE);
  #choice = $state<BuildChoice>({ kind: 'none' });
  #restored = false;
  #store: StoreSource;
  #builds: () => readonly BuildPreset[];

  constructor(store: StoreSource, builds: () => readonly BuildPreset[]) {
    this.#store = store;
    this.#builds = builds;
  }

  get activeBuildKey(): string {
    return this.#activeBuildKey;
  }

  /** The chosen build by key, stored with the stage (a pick or a detection also says whose choice it is). */
  setActiveBuild(key: string): void {
    this.#activeBuildKey = key;
    if (this.#restored) this.#store_();
  }

  get activeStage(): number {
    return this.#activeStage;
  }

  setActiveStage(level: number): void {
    this.#activeStage = level;
    if (this.#restored) this.#store_();
  }

  get choice(): BuildChoice {
    return this.#choice;
  }

  /** A stored pick (any non-empty text) keeps detection from replacing the chosen build. */
  get hasPick(): boolean {
    return !!readKey(this.#store, K.myBuild);
  }

  /** The player picked (or synced) this build: it becomes the chosen one and is kept as their pick. */
  pick(key: string): void {
    this.setActiveBuild(key);
    writeKey(this.#store, K.myBuild, key);
    this.#choice = { kind: 'pick' };
  }

  /** A detected build becomes the chosen one; it is no pick of the player's. */
  detected(key: string, source: string): void {
    removeKey(this.#store, K.myBuild);
    this.setActiveBuild(key);
    this.#choice = { kind: 'detected', source };
  }

  /** Back to detection: the stored pick is dropped, so the next detection fills in. */
  forgetPick(): void {
    removeKey(this.#store, K.myBuild);
    if (this.#choice.kind === 'pick') this.#choice = { kind: 'none' };
  }

  /** The chosen build: the one named by `activeBuildKey`, else the first, else none. */
  get activeBuild(): BuildPreset | null {
    const builds = this.#builds();
    return builds.find((b) => b.key === this.activeBuildKey) ?? builds[0] ?? null;
  }

  /** Takes the restored values, then stores both. */
  restore(s: { activeBuildKey?: string; activeStage?: number }): void {
    if (s.activeBuildKey) this.#activeBuildKey = s.activeBuildKey;
    if (s.activeStage !== undefined) this.#activeStage = s.activeStage;
    if (this.hasPick) this.#choice = { kind: 'pick' };
    this.#restored = true;
    this.#store_();
  }

  /** After a build list arrived: a chosen key the list does not hold becomes its first build's. */
  keepKnownBuild(): void {
    const builds = this.#builds();
    if (builds.length > 0 && !builds.some((b) => b.key === this.activeBuildKey)) this.setActiveBuild(builds[0].key);
  }

  #store_(): void {
    writeKey(this.#store, K.activeBuild, this.#activeBuildKey);
    writeKey(this.#store, K.activeStage, String(this.#activeStage));
  }
}
