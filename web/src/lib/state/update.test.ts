import { describe, expect, it, vi } from 'vitest';
import { STORAGE_KEYS as K } from './storage';
import { harness, useFakeTimers } from './test-harness';

useFakeTimers();

describe('update check and install', () => {
  it.each([
    [async () => null, 'You are on the latest version of Tarvik Companion (v0.3.3).'],
    [async () => Promise.reject('network unreachable'), 'Update check unavailable right now (network unreachable).'],
    [async () => Promise.reject(''), 'Update check unavailable right now (offline).'],
  ])('with hints: %#', async (check, hint) => {
    const h = harness({}, { updater: { check, downloadAndInstall: async () => {} } });
    await h.page.update.checkForUpdate(true);
    expect(h.page.shell.hintText).toBe(hint);
    const quiet = harness({}, { updater: { check, downloadAndInstall: async () => {} } });
    await quiet.page.update.checkForUpdate(false);
    expect(quiet.page.shell.hintText).toBe('');
  });

  it('install shows its progress, restarts, and on failure offers the button again', async () => {
    const statuses: string[] = [];
    let fail = true;
    const relaunch = vi.fn(async () => null);
    const h = harness({}, {
      relaunch,
      updater: {
        check: async () => ({ version: '0.3.4', currentVersion: '0.3.3' }),
        downloadAndInstall: async (on) => {
          statuses.push(h.page.update.updateStatus);
          if (fail) throw 'signature mismatch';
          on?.({ event: 'Finished' });
          statuses.push(h.page.update.updateStatus);
        },
      },
    });
    await h.page.update.checkForUpdate(false);
    await h.page.update.installUpdate();
    expect([h.page.update.updating, h.page.update.updateStatus]).toEqual([false, 'Update failed: signature mismatch']);
    expect(relaunch).not.toHaveBeenCalled();
    fail = false;
    await h.page.update.installUpdate();
    expect(statuses).toEqual(['Downloading v0.3.4...', 'Downloading v0.3.4...', 'Installing update & restarting...']);
    expect(relaunch).toHaveBeenCalledTimes(1);
  });
});
