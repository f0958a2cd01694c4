// The three data documents and the game paths, as the last good feed reply brought them.
import type { AnointsFeed, BuildPreset, EconomyFeed } from '../documents';
import { takeFeeds, type TakenFeeds } from '../feeds';
import { errorText } from '../errors';
import type { PageDeps } from './deps';

export const FEEDS_FAILED_TEXT = 'Failed to load Tarvik feeds';

export class FeedsState {
  builds = $state.raw<BuildPreset[]>([]);
  economy = $state.raw<EconomyFeed | null>(null);
  anointsFeed = $state.raw<AnointsFeed | null>(null);
  feedsLoading = $state(true);
  feedsError = $state('');
  poe2Dir = $state('');
  #clientLogPath = $state('');

  /** The game's client log, from the documents' reply or a zone change. */
  get clientLogPath(): string {
    return this.#clientLogPath;
  }

  takeLogPath(path: string): void {
    this.#clientLogPath = path;
  }

  #invoke: PageDeps['invoke'];
  #onReply: (taken: TakenFeeds) => void;

  /** `onReply` runs after each good reply has been taken. */
  constructor(invoke: PageDeps['invoke'], onReply: (taken: TakenFeeds) => void) {
    this.#invoke = invoke;
    this.#onReply = onReply;
  }

  /** The build count shown in texts: 27 until a build list has arrived. */
  get buildCount(): number {
    return this.builds.length || 27;
  }

  async loadFeeds(forceRefresh = false): Promise<void> {
    this.feedsLoading = true;
    this.feedsError = '';
    try {
      const reply = await this.#invoke('load_tarvik_feeds', { forceRefresh });
      const taken = takeFeeds(reply);
      this.builds = taken.builds;
      this.economy = taken.economy;
      this.anointsFeed = taken.anoints;
      this.poe2Dir = taken.poe2Dir;
      this.#clientLogPath = taken.clientLogPath;
      this.#onReply(taken);
    } catch (e) {
      this.feedsError = errorText(e) || FEEDS_FAILED_TEXT;
    } finally {
      this.feedsLoading = false;
    }
  }
}
