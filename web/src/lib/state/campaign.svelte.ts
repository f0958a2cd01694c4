// The campaign checklist: the ids of the bonuses already done, and whether the checklist is open.
import { toggledDone } from '../campaign/bonuses';
import { STORAGE_KEYS as K, writeKey, type StoreSource } from '../settings/storage';

export class CampaignState {
  campaignDone = $state<unknown[]>([]);
  #checklistOpen = $state(false);

  #store: StoreSource;

  constructor(store: StoreSource) {
    this.#store = store;
  }

  get checklistOpen(): boolean {
    return this.#checklistOpen;
  }
  toggleChecklist(): void {
    this.#checklistOpen = !this.#checklistOpen;
  }

  restore(done: unknown[] | undefined): void {
    if (done) this.campaignDone = done;
  }

  /** Ticks or unticks one row and stores the whole list; a failed write keeps the ticks in memory. */
  toggleCampaignDone(id: string): void {
    this.campaignDone = toggledDone(this.campaignDone, id);
    writeKey(this.#store, K.campaignDone, JSON.stringify(this.campaignDone));
  }
}
