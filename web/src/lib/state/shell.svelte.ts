// The frame's own state: the shown view, the hint toast, the text size, the pin and the F5 switch, and
// the window operations of the header and footer.
import type { PageDeps } from './deps';
import type { Lifecycle, Timer } from './lifecycle';
import { DEFAULT_UI_SCALE, rootFontSize, stepScale } from '../settings/scale';
import { STORAGE_KEYS as K, writeKey } from '../settings/storage';

export type View = 'appraise' | 'shop' | 'dump' | 'sync';

export const HINT_MS = 4500;

const IN_DRAG_EXCLUDED = 'button, input, select, textarea, a';

type ShellDeps = Pick<PageDeps, 'invoke' | 'store' | 'root' | 'openUrl' | 'startDragging'>;

export class ShellState {
  #view = $state<View>('appraise');
  #hintText = $state('');
  #hideoutHotkeyOn = $state(false);
  #alwaysOnTop = $state(false);

  #uiScale = $state(DEFAULT_UI_SCALE);
  /** Nothing is written to storage before the start-up restore has run. */
  #restored = false;
  #deps: ShellDeps;
  #hintTimer: Timer;

  constructor(deps: ShellDeps, life: Lifecycle) {
    this.#deps = deps;
    this.#hintTimer = life.timeout();
  }

  get view(): View {
    return this.#view;
  }

  show(view: View): void {
    this.#view = view;
  }

  get hintText(): string {
    return this.#hintText;
  }

  get hideoutHotkeyOn(): boolean {
    return this.#hideoutHotkeyOn;
  }

  get alwaysOnTop(): boolean {
    return this.#alwaysOnTop;
  }

  get uiScale(): number {
    return this.#uiScale;
  }
  set uiScale(value: number) {
    this.#uiScale = value;
    if (this.#restored) this.#storeScale();
  }

  /** Takes the restored values without storing them, then applies and stores the text size. */
  restore(s: { uiScale?: number; hideoutHotkeyOn?: boolean; alwaysOnTop?: boolean }): void {
    if (s.uiScale !== undefined) this.#uiScale = s.uiScale;
    if (s.hideoutHotkeyOn) {
      this.#hideoutHotkeyOn = true;
      this.#deps.invoke('set_hideout_hotkey', { enabled: true }).catch(() => {});
    }
    if (s.alwaysOnTop) {
      this.#alwaysOnTop = true;
      this.#deps.invoke('set_always_on_top', { pinned: true }).catch(() => {});
    }
    this.#restored = true;
    this.#storeScale();
  }

  #storeScale(): void {
    if (this.#deps.root) this.#deps.root.style.fontSize = rootFontSize(this.#uiScale);
    writeKey(this.#deps.store, K.uiScale, String(this.#uiScale));
  }

  showHint(text: string): void {
    this.#hintText = text;
    this.#hintTimer.start(() => (this.#hintText = ''), HINT_MS);
  }

  dismissHint(): void {
    this.#hintText = '';
  }

  stepUiScale(step: 1 | -1): void {
    this.uiScale = stepScale(this.uiScale, step);
  }

  resetUiScale(): void {
    this.uiScale = DEFAULT_UI_SCALE;
  }

  async toggleHideoutHotkey(): Promise<void> {
    const on = !this.#hideoutHotkeyOn;
    this.#hideoutHotkeyOn = on;
    writeKey(this.#deps.store, K.hideoutHotkey, on ? '1' : '0');
    try {
      await this.#deps.invoke('set_hideout_hotkey', { enabled: on });
    } catch {
      /* the switch stays as set */
    }
  }

  async togglePinned(): Promise<void> {
    const on = !this.#alwaysOnTop;
    this.#alwaysOnTop = on;
    writeKey(this.#deps.store, K.alwaysOnTop, on ? '1' : '0');
    try {
      await this.#deps.invoke('set_always_on_top', { pinned: on });
    } catch {
      /* the page keeps the new value */
    }
  }

  openExternal(address: string): void {
    if (!address) return;
    this.#deps.openUrl(address).catch(() => {});
  }

  hideWindow(): void {
    this.#deps.invoke('hide_overlay').catch(() => {});
  }

  minimizeWindow(): void {
    this.#deps.invoke('minimize_overlay').catch(() => {});
  }

  startWindowDrag(event: MouseEvent): void {
    if (event.button !== 0) return;
    const target = event.target as Element | null;
    if (target && typeof target.closest === 'function' && target.closest(IN_DRAG_EXCLUDED)) return;
    this.#deps.startDragging().catch(() => {});
  }
}
