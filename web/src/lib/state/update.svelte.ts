// The program's update: the release found by the last check and the install's progress.
import type { UpdateInfo } from '../bridge';
import { appVersion } from '../config';
import { errorText } from '../errors';
import type { PageDeps } from './deps';

export const UPDATE_CHECK_DELAY_MS = 2500;

/** The banner's text for a release this program cannot install itself; null when it can. */
export function blockedUpdateText(update: UpdateInfo): string | null {
  const blocked = update.installBlocked;
  if (!blocked) return null;
  if (blocked.reason === 'package-manager') return `v${update.version} is available — update it with your package manager.`;
  return `v${update.version} is available — this copy cannot update itself: its folder ${blocked.folder} is not writable.`;
}

export class UpdateState {
  availableUpdate = $state.raw<UpdateInfo | null>(null);
  updating = $state(false);
  updateStatus = $state('');

  #deps: Pick<PageDeps, 'updater' | 'relaunch'>;
  #hint: (text: string) => void;

  constructor(deps: Pick<PageDeps, 'updater' | 'relaunch'>, hint: (text: string) => void) {
    this.#deps = deps;
    this.#hint = hint;
  }

  async checkForUpdate(hints = false): Promise<void> {
    try {
      const found = await this.#deps.updater.check();
      if (found) {
        this.availableUpdate = found;
        this.updateStatus = '';
      } else if (hints) {
        this.#hint(`You are on the latest version of Tarvik Companion (v${appVersion}).`);
      }
    } catch (e) {
      if (hints) this.#hint(`Update check unavailable right now (${errorText(e) || 'offline'}).`);
    }
  }

  async installUpdate(): Promise<void> {
    const update = this.availableUpdate;
    if (!update || this.updating || update.installBlocked) return;
    this.updating = true;
    this.updateStatus = `Downloading v${update.version}...`;
    try {
      await this.#deps.updater.downloadAndInstall((ev) => {
        if (ev.event === 'Finished') this.updateStatus = 'Installing update & restarting...';
      });
      await this.#deps.relaunch();
    } catch (e) {
      this.updating = false;
      this.updateStatus = `Update failed: ${errorText(e) || 'try again'}`;
    }
  }

  dismissUpdate(): void {
    this.availableUpdate = null;
  }
}
