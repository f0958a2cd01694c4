// The co-pilot's state: the build detected from the game's files, and deep links.
import type { BuildPreset } from '../documents';
import type { DetectedBuild } from '../feeds';
import type { BuildState } from './build.svelte';
import { matchDetectedBuild } from './detection';
import { isStageLevel } from './settings';

export class CopilotState {
  /** Text of the last build detection. */
  detectMessage = $state('');

  #build: BuildState;

  constructor(build: BuildState) {
    this.#build = build;
  }

  /** A detected build that the list holds becomes the chosen build (and its stage, when one of the five). */
  applyDetection(detected: DetectedBuild, builds: readonly BuildPreset[]): void {
    const build = matchDetectedBuild(detected, builds);
    if (!build) return;
    this.#build.activeBuildKey = build.key;
    if (isStageLevel(detected.stage_level)) this.#build.activeStage = detected.stage_level;
    this.detectMessage = `Auto-detected from ${detected.source ?? ''}.`;
  }
}
