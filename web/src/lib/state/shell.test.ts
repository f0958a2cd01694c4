import { describe, expect, it, vi } from 'vitest';
import { STORAGE_KEYS as K } from '../settings/storage';
import { fakeInvoke, harness, useFakeTimers } from './__support__/harness';

useFakeTimers();

describe('operations', () => {
  it('a newer hint replaces an older one and gets its own 4.5 s', async () => {
    const h = harness();
    h.page.shell.showHint('first');
    await vi.advanceTimersByTimeAsync(3000);
    h.page.shell.showHint('second');
    await vi.advanceTimersByTimeAsync(4000);
    expect(h.page.shell.hintText).toBe('second');
    await vi.advanceTimersByTimeAsync(600);
    expect(h.page.shell.hintText).toBe('');
  });

  it('text size changes are applied and stored; a failing write still changes the value', () => {
    const h = harness({ [K.uiScale]: '145' });
    h.page.start();
    h.page.shell.stepUiScale(1);
    expect(h.page.shell.uiScale).toBe(145);
    h.store.failWrites = true;
    h.page.shell.stepUiScale(-1);
    expect(h.page.shell.uiScale).toBe(130);
    expect(h.root.style.fontSize).toBe('20.8px');
    expect(h.store.getItem(K.uiScale)).toBe('145');
  });

  it('keys: Escape hides, Ctrl+0 resets the text size, defaults cancelled only for handled keys', () => {
    const h = harness({ [K.uiScale]: '100' });
    h.page.start();
    const ev = (key: string, mods: Partial<KeyboardEvent> = {}) => {
      const e = { key, ctrlKey: false, metaKey: false, altKey: false, target: null, preventDefault: vi.fn(), ...mods };
      h.page.handleKeyDown(e as unknown as KeyboardEvent);
      return e.preventDefault;
    };
    expect(ev('0', { ctrlKey: true })).toHaveBeenCalled();
    expect(h.page.shell.uiScale).toBe(115);
    expect(ev('Escape')).not.toHaveBeenCalled();
    expect(h.calls.at(-1)).toEqual(['hide_overlay', {}]);
    expect(ev('a', { ctrlKey: true })).not.toHaveBeenCalled();
  });

  it.each([
    ['togglePinned', 'alwaysOnTop', K.alwaysOnTop, 'set_always_on_top', 'pinned'],
    ['toggleHideoutHotkey', 'hideoutHotkeyOn', K.hideoutHotkey, 'set_hideout_hotkey', 'enabled'],
  ] as const)('%s flips, stores and sends; a rejection keeps the new value', async (op, field, key, cmd, arg) => {
    const h = harness(
      {},
      {
        invoke: fakeInvoke(async (c, args) => {
          h.calls.push([c, args]);
          if (c === cmd) throw 'no window';
          return null;
        }),
      },
    );
    await h.page.shell[op]();
    expect(h.page.shell[field]).toBe(true);
    expect(h.store.getItem(key)).toBe('1');
    expect(h.calls).toContainEqual([cmd, { [arg]: true }]);
    await h.page.shell[op]();
    expect(h.page.shell[field]).toBe(false);
    expect(h.store.getItem(key)).toBe('0');
  });

  it('window drag starts only outside buttons, fields and links', () => {
    const startDragging = vi.fn(async () => null);
    const h = harness({}, { startDragging });
    const down = (inside: string | null, button = 0) =>
      h.page.shell.startWindowDrag({ button, target: { closest: (sel: string) => (inside && sel.includes(inside) ? {} : null) } } as unknown as MouseEvent);
    down('button');
    down('a');
    down(null, 2);
    expect(startDragging).not.toHaveBeenCalled();
    down(null);
    expect(startDragging).toHaveBeenCalledTimes(1);
  });

  it('openExternal ignores an empty address and a failing opener', async () => {
    const openUrl = vi.fn(async () => {
      throw 'not allowed';
    });
    const h = harness({}, { openUrl });
    h.page.shell.openExternal('');
    expect(openUrl).not.toHaveBeenCalled();
    h.page.shell.openExternal('https://tarvik.gg/poe2/?utm_source=companion');
    await vi.runAllTimersAsync();
    expect(openUrl).toHaveBeenCalledWith('https://tarvik.gg/poe2/?utm_source=companion');
  });
});
