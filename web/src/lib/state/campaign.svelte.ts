// The campaign checklist: the ids of the bonuses already done.
export class CampaignState {
  campaignDone = $state<unknown[]>([]);

  restore(done: unknown[] | undefined): void {
    if (done) this.campaignDone = done;
  }
}
