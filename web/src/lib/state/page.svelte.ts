// The page's root state: it builds one state object per concern, starts and stops them, restores the
// stored settings, routes the native events and keys, and holds the flows that cross concerns.
// App.svelte creates one and provides it to every component.
import type { BridgeEvent } from '../bridge';
import { pendingBonuses, type CampaignBonus } from '../campaign/bonuses';
import type { SyncLink } from '../copilot/deepLink';
import type { BuildPreset } from '../documents';
import { EVENTS, type EventName } from '../commands';
import type { TakenFeeds } from '../feeds';
import { headerLine } from '../frame';
import { markAppraiseStart } from '../perf';
import type { Appraisal, ParsedItem, Trade2Query, TradeStatFilter } from '../item/types';
import { AppraisalState } from './appraisal.svelte';
import { BuildState } from './build.svelte';
import { CampaignState } from './campaign.svelte';
import { CooldownState } from './cooldown.svelte';
import { CopilotState } from './copilot.svelte';
import type { PageDeps } from './deps';
import { FeedsState } from './feeds.svelte';
import { keyAction } from '../keys';
import { Lifecycle } from './lifecycle';
import { isStageLevel, restoreSettings } from '../settings/restore';
import { ShellState } from './shell.svelte';
import { ShopState } from './shop.svelte';
import { SweepState } from './sweep.svelte';
import { SyncLinks } from './syncLinks';
import { TradeState } from './trade.svelte';
import { UPDATE_CHECK_DELAY_MS, UpdateState } from './update.svelte';
import { WeaponState } from './weapon.svelte';
import { readZoneChanged, ZoneState, type ZoneUpdate } from './zone.svelte';

export class PageState {
  readonly deps: PageDeps;
  readonly life: Lifecycle;

  readonly shell: ShellState;
  readonly feeds: FeedsState;
  readonly build: BuildState;
  readonly zone: ZoneState;
  readonly cooldown: CooldownState;
  readonly update: UpdateState;
  readonly weapon: WeaponState;
  readonly appraisal: AppraisalState;
  readonly copilot: CopilotState;
  readonly campaign: CampaignState;
  readonly sweep: SweepState;
  readonly trade: TradeState;
  readonly shop: ShopState;
  readonly links: SyncLinks;

  #started = false;
  #keyListener = (e: KeyboardEvent) => this.handleKeyDown(e);

  constructor(deps: PageDeps) {
    this.deps = deps;
    const life = (this.life = new Lifecycle(deps.timers));
    this.shell = new ShellState(deps, life);
    this.feeds = new FeedsState(deps.invoke, (taken) => this.onFeedsReply(taken));
    this.build = new BuildState(deps.store, () => this.feeds.builds);
    this.zone = new ZoneState();
    this.cooldown = new CooldownState(life, deps.clock, (query, entryId) => this.runPendingQuery(query, entryId));
    this.update = new UpdateState(deps, (text) => this.shell.showHint(text));
    this.weapon = new WeaponState(deps);
    this.appraisal = new AppraisalState(deps, { shell: this.shell, feeds: this.feeds, build: this.build, cooldown: this.cooldown, weapon: this.weapon }, life, {
      newAppraisal: (item) => this.onNewAppraisal(item),
      reopenedEntry: (item) => this.onReopenedEntry(item),
      wantsAutoQuery: (appraisal, rows) => this.wantsAutoQuery(appraisal, rows),
      queryTrade: () => this.queryAppraisalTrade(),
      rollFloorPct: () => this.trade.rollFloorPct,
    });
    this.copilot = new CopilotState(deps.invoke, {
      build: this.build,
      feeds: this.feeds,
      weapon: this.weapon,
      zone: this.zone,
    });
    this.campaign = new CampaignState(deps.store);
    this.sweep = new SweepState(deps.writeClipboard, life);
    this.trade = new TradeState(deps, { feeds: this.feeds, cooldown: this.cooldown, appraisal: this.appraisal });
    this.shop = new ShopState(deps, { feeds: this.feeds, build: this.build, cooldown: this.cooldown }, life);
    this.links = new SyncLinks(life, {
      builds: () => this.feeds.builds,
      apply: (link, build) => this.applySyncLink(link, build),
      ignored: (link) => {
        this.copilot.linkIgnored(link.build);
        this.shell.show('sync');
      },
    });
  }

  /** The current zone's campaign bonuses not yet done; none while no zone has been reported. */
  get pendingZoneBonuses(): CampaignBonus[] {
    return pendingBonuses(this.zone.zoneName, this.campaign.campaignDone);
  }

  /** The line under the header's title. */
  get headerLine(): string {
    return headerLine(this.zone.zoneName, this.zone.areaLevel, this.feeds.buildCount);
  }

  /** Start-up: restore, load the documents, the update timer, the keyboard, the events. */
  start(): void {
    if (this.#started || this.life.stopped) return;
    this.#started = true;
    this.restore();
    this.links.startup();
    // The documents' reply (megabytes of JSON to read) comes after the first frame, not before it.
    this.deps.afterPaint(() => {
      if (!this.life.stopped) void this.feeds.loadFeeds(false).then(() => this.links.startupDone());
    });
    this.life.timeout().start(() => void this.update.checkForUpdate(false), UPDATE_CHECK_DELAY_MS);
    const keys = this.deps.keyTarget;
    if (keys) {
      keys.addEventListener('keydown', this.#keyListener);
      this.life.onTeardown(() => keys.removeEventListener('keydown', this.#keyListener));
    }
    this.#subscribe();
  }

  /** The settings restore; afterwards the text size is applied and stored, and the build stored. */
  restore(): void {
    const { settings: s } = restoreSettings(this.deps.store, (t) => this.deps.parseItemText(t));
    this.trade.restore(s.autoTradeMode);
    if (s.savedWeapon !== undefined) this.weapon.restore(s.savedWeapon);
    this.appraisal.restore(s.history);
    this.campaign.restore(s.campaignDone);
    this.shell.restore(s);
    this.build.restore(s);
  }

  /** Tear-down: the key listener, every timer and every event subscription. */
  stop(): void {
    this.life.stop();
  }

  #subscribe(): void {
    for (const name of EVENTS) {
      this.deps
        .listen(name, (e) => this.route(e as BridgeEvent<unknown>))
        .then((stop) => this.life.onTeardown(stop))
        .catch(() => {});
    }
  }

  /** One native event; a payload of the wrong kind is ignored. */
  route(e: BridgeEvent<unknown>): void {
    const p = e.payload;
    switch (e.event as EventName) {
      case 'appraise-item':
        markAppraiseStart();
        if (typeof p === 'string') this.appraisal.appraiseText(p);
        break;
      case 'appraise-hint':
        if (typeof p === 'string') this.shell.showHint(p);
        break;
      case 'open-dump-bar':
        this.shell.show('dump');
        break;
      case 'open-appraiser':
        this.shell.show('appraise');
        break;
      case 'refresh-feeds':
        void this.feeds.loadFeeds(true);
        break;
      case 'zone-changed': {
        const update = readZoneChanged(p);
        if (update) this.onZoneChanged(update);
        break;
      }
      case 'save-equipped-weapon':
        if (typeof p === 'string') this.weapon.saveEquippedWeapon(p);
        break;
      case 'deep-link-sync':
        if (typeof p === 'string') this.handleDeepLink(p);
        break;
    }
  }

  handleKeyDown(event: KeyboardEvent): void {
    const target = event.target as Element | null;
    const action = keyAction(
      {
        key: event.key,
        ctrlKey: event.ctrlKey,
        metaKey: event.metaKey,
        altKey: event.altKey,
        targetTag: target && 'tagName' in target ? target.tagName : null,
      },
      { view: this.shell.view, historyLength: this.appraisal.history.length },
    );
    if (action === null) return;
    if (action === 'hide') {
      this.shell.hideWindow();
      return;
    }
    event.preventDefault();
    if (action === 'scale-up') this.shell.stepUiScale(1);
    else if (action === 'scale-down') this.shell.stepUiScale(-1);
    else if (action === 'scale-reset') this.shell.resetUiScale();
    else if (action === 'older-entry') this.appraisal.showOlderEntry();
    else this.appraisal.showNewerEntry();
  }

  // ---- Flows that cross concerns ----

  /** The co-pilot with its build picker open (the other views' "Change" and "Switch Build"). */
  openBuildPicker(): void {
    this.copilot.openPicker();
    this.shell.show('sync');
  }

  /** A new item is about to be shown (hotkey, paste or example): the item's trade settings reset. */
  onNewAppraisal(item: ParsedItem): void {
    this.trade.resetForNewAppraisal(item);
  }

  /** A history entry was reopened: the trade settings that reopening resets. */
  onReopenedEntry(item: ParsedItem | null): void {
    this.trade.resetForReopenedEntry(item);
  }

  /** The automatic-query rule for a new appraisal. */
  wantsAutoQuery(appraisal: Appraisal, rows: readonly TradeStatFilter[]): boolean {
    return this.trade.wantsAutoQuery(appraisal, rows);
  }

  /** Runs the shown appraisal's Trade2 comparison. */
  queryAppraisalTrade(query?: Trade2Query): Promise<void> {
    return this.trade.queryAppraisalTrade(query);
  }

  /** The countdown ended with a comparison query waiting: it runs while its entry is still shown. */
  runPendingQuery(query: Trade2Query, entryId: string | null): void {
    if (entryId === null || entryId === this.appraisal.shownEntryId) void this.trade.queryAppraisalTrade(query);
  }

  /** A good feed reply: build detection, the chosen build kept known, a shown appraisal's rows. */
  onFeedsReply(taken: TakenFeeds): void {
    if (taken.detectedBuild && !this.build.hasPick) {
      this.copilot.applyDetection(taken.detectedBuild, this.feeds.builds);
    }
    this.build.keepKnownBuild();
    this.appraisal.buildMissingRows();
    this.links.listArrived();
  }

  /** A "tarvik://" sync link (see SyncLinks for when it waits or is dropped). */
  handleDeepLink(url: string): void {
    this.links.take(url);
  }

  /**
   * A sync link naming a build of the list: the build becomes the chosen one, its stage when it names one
   * of the five, the co-pilot opens and the build is synced at once.
   */
  applySyncLink(link: SyncLink, build: BuildPreset): void {
    this.build.setActiveBuild(build.key);
    if (isStageLevel(link.lvl)) this.build.setActiveStage(link.lvl);
    this.shell.show('sync');
    void this.copilot.syncBuild(build.key, this.build.activeStage, link.model);
  }

  /** The game's log named a zone. */
  onZoneChanged(update: ZoneUpdate): void {
    this.zone.take(update);
    if (update.logPath !== '') this.feeds.takeLogPath(update.logPath);
  }
}
