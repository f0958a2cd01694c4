// Sync links against the build list: a link is acted on at once when the list is there. One that comes
// while the program is starting (its first feed load under way, at most LINK_WAIT_MS) waits for that load;
// past that it is dropped and the co-pilot says so, so a link never takes effect minutes after the click.
import { findLinkedBuild, parseSyncLink, type SyncLink } from '../copilot/deepLink';
import type { BuildPreset } from '../documents';
import type { Lifecycle, Timer } from './lifecycle';

/** The longest a link waits for the start-up feed load. */
export const LINK_WAIT_MS = 60_000;

export interface SyncLinkActions {
  builds: () => readonly BuildPreset[];
  /** The link names this build of the list. */
  apply: (link: SyncLink, build: BuildPreset) => void;
  /** The link came when no build list is there, or waited for one in vain. */
  ignored: (link: SyncLink) => void;
}

export class SyncLinks {
  #starting = true;
  /** The last link that came during start-up; it alone is acted on. */
  #waiting: SyncLink | null = null;
  #deadline: Timer;
  #act: SyncLinkActions;

  constructor(life: Lifecycle, actions: SyncLinkActions) {
    this.#deadline = life.timeout();
    this.#act = actions;
  }

  /** The program starts: links may wait for the first feed load from now on, for a bounded time. */
  startup(): void {
    this.#deadline.start(() => this.startupDone(), LINK_WAIT_MS);
  }

  /** A "tarvik://" link; one that does not parse or names no build of a loaded list changes nothing. */
  take(url: string): void {
    const link = parseSyncLink(url);
    if (!link) return;
    if (this.#act.builds().length === 0) {
      if (this.#starting) this.#waiting = link;
      else this.#act.ignored(link);
      return;
    }
    this.#applyKnown(link);
  }

  /** A feed reply was taken: a waiting link is acted on when it brought builds. */
  listArrived(): void {
    const link = this.#waiting;
    if (link === null || this.#act.builds().length === 0) return;
    this.#waiting = null;
    this.#applyKnown(link);
  }

  /** The first feed load ended (or took too long): a link still waiting is dropped. */
  startupDone(): void {
    if (!this.#starting) return;
    this.#starting = false;
    this.#deadline.stop();
    const link = this.#waiting;
    this.#waiting = null;
    if (link !== null) this.#act.ignored(link);
  }

  #applyKnown(link: SyncLink): void {
    const build = findLinkedBuild(link.build, this.#act.builds());
    if (build) this.#act.apply(link, build);
  }
}
