// The appraisal's live Trade2 comparison: the auto-trade mode and the floors that shape its query.
import type { AutoTradeMode } from './settings';

export class TradeState {
  autoTradeMode = $state<AutoTradeMode>('as-only');
  tradeSearching = $state(false);
  rollFloorPct = $state(80);

  restore(mode: AutoTradeMode | undefined): void {
    if (mode) this.autoTradeMode = mode;
  }
}
