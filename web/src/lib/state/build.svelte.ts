// The chosen build and stage, stored together whenever either changes (after the start-up restore).
import type { BuildPreset } from '../documents';
import { DEFAULT_BUILD_KEY, DEFAULT_STAGE } from './settings';
import { STORAGE_KEYS as K, writeKey, type StoreSource } from './storage';

export class BuildState {
  #activeBuildKey = $state(DEFAULT_BUILD_KEY);
  #activeStage = $state(DEFAULT_STAGE);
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
  set activeBuildKey(value: string) {
    this.#activeBuildKey = value;
    if (this.#restored) this.#store_();
  }

  get activeStage(): number {
    return this.#activeStage;
  }
  set activeStage(value: number) {
    this.#activeStage = value;
    if (this.#restored) this.#store_();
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
    this.#restored = true;
    this.#store_();
  }

  /** After a build list arrived: a chosen key the list does not hold becomes its first build's. */
  keepKnownBuild(): void {
    const builds = this.#builds();
    if (builds.length > 0 && !builds.some((b) => b.key === this.activeBuildKey)) this.activeBuildKey = builds[0].key;
  }

  #store_(): void {
    writeKey(this.#store, K.activeBuild, this.#activeBuildKey);
    writeKey(this.#store, K.activeStage, String(this.#activeStage));
  }
}
