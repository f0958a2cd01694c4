import { afterEach, describe, expect, it, vi } from 'vitest';
import { dispatchEvent, relaunch, setTransport, updater, type UpdateInfo } from '../bridge';
import { STORAGE_KEYS as K } from '../settings/storage';
import { blockedUpdateText } from './update.svelte';
import { harness, useFakeTimers } from './__support__/harness';
import { projectVersion } from '../../../tools/project-version.mjs';

useFakeTimers();

describe('update check and install', () => {
  it.each([
    [async () => null, `You are on the latest version of Tarvik Companion (v${projectVersion()}).`],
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
    const h = harness(
      {},
      {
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
      },
    );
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

describe('a release this program cannot install itself', () => {
  it.each([
    [{ reason: 'package-manager', folder: '/usr/bin' } as const, 'v0.3.5 is available — update it with your package manager.'],
    [
      { reason: 'folder-not-writable', folder: '/opt/tarvik' } as const,
      'v0.3.5 is available — this copy cannot update itself: its folder /opt/tarvik is not writable.',
    ],
  ])('is named with why (%#), and Install downloads nothing', async (installBlocked, text) => {
    const downloadAndInstall = vi.fn(async () => {});
    const info: UpdateInfo = { version: '0.3.5', currentVersion: '0.3.3', installBlocked };
    const h = harness({}, { updater: { check: async () => info, downloadAndInstall } });
    await h.page.update.checkForUpdate(true);
    expect(blockedUpdateText(h.page.update.availableUpdate!)).toBe(text);
    await h.page.update.installUpdate();
    expect(downloadAndInstall).not.toHaveBeenCalled();
    expect([h.page.update.updating, h.page.update.updateStatus]).toEqual([false, '']);
  });

  it('a release it can install has no such text', () => {
    expect(blockedUpdateText({ version: '0.3.5', currentVersion: '0.3.3', installBlocked: null })).toBeNull();
    expect(blockedUpdateText({ version: '0.3.5', currentVersion: '0.3.3' })).toBeNull();
  });
});

describe('update flow over the bridge, with a stand-in of the native updater', () => {
  // Answers as the program's shell does: a listen id, the check's record, download events to the
  // listeners of "updater://progress" while the install runs, then the install's answer.
  function nativeUpdater(opts: { install: () => Promise<void> | void; found?: UpdateInfo | null }) {
    const calls: string[] = [];
    let nextId = 1;
    setTransport({
      async call(cmd) {
        calls.push(cmd);
        if (cmd === 'plugin:event|listen') return nextId++;
        if (cmd === 'plugin:updater|check') return opts.found === undefined ? release : opts.found;
        if (cmd === 'plugin:updater|download_and_install') {
          dispatchEvent('updater://progress', { event: 'Started', data: { contentLength: 3 } });
          dispatchEvent('updater://progress', { event: 'Progress', data: { chunkLength: 3 } });
          await opts.install();
        }
        return null;
      },
    });
    return calls;
  }
  const release: UpdateInfo = { version: '0.3.4', currentVersion: '0.3.3', date: null, body: null };
  const page = () => harness({}, { updater, relaunch }).page;
  afterEach(() => setTransport(undefined));

  it('Finished turns the status to the install text, then the program restarts; progress stops listening', async () => {
    const p = page();
    const seen: string[] = [];
    const calls = nativeUpdater({
      install: () => {
        seen.push(p.update.updateStatus);
        dispatchEvent('updater://progress', { event: 'Finished' });
        seen.push(p.update.updateStatus);
      },
    });
    await p.update.checkForUpdate(false);
    expect(p.update.availableUpdate?.version).toBe('0.3.4');
    await p.update.installUpdate();
    expect(seen).toEqual(['Downloading v0.3.4...', 'Installing update & restarting...']);
    expect(calls).toEqual([
      'plugin:updater|check',
      'plugin:event|listen',
      'plugin:updater|download_and_install',
      'plugin:event|unlisten',
      'plugin:process|restart',
    ]);
  });

  it('a refused release shows its reason and no restart; the buttons are usable again', async () => {
    const p = page();
    const calls = nativeUpdater({
      install: () => Promise.reject("The update's signature does not match the downloaded file."),
    });
    await p.update.checkForUpdate(false);
    await p.update.installUpdate();
    expect([p.update.updating, p.update.updateStatus]).toEqual([false, "Update failed: The update's signature does not match the downloaded file."]);
    expect(calls).not.toContain('plugin:process|restart');
    expect(calls.at(-1)).toBe('plugin:event|unlisten');
  });

  it('a second press while installing is ignored; a check meanwhile brings back the offer text', async () => {
    const p = page();
    let finish = () => {};
    const calls = nativeUpdater({ install: () => new Promise<void>((r) => (finish = r)) });
    await p.update.checkForUpdate(false);
    const first = p.update.installUpdate();
    await vi.waitFor(() => expect(calls).toContain('plugin:updater|download_and_install'));
    await p.update.installUpdate();
    expect(calls.filter((c) => c === 'plugin:updater|download_and_install')).toHaveLength(1);
    await p.update.checkForUpdate(true);
    expect([p.update.updating, p.update.updateStatus]).toEqual([true, '']);
    finish();
    await first;
    expect(calls.at(-1)).toBe('plugin:process|restart');
  });

  it('Later hides the banner until a check finds the release again', async () => {
    const p = page();
    nativeUpdater({ install: () => {} });
    await p.update.checkForUpdate(false);
    p.update.dismissUpdate();
    expect(p.update.availableUpdate).toBeNull();
    await p.update.checkForUpdate(true);
    expect(p.update.availableUpdate?.version).toBe('0.3.4');
    expect(p.shell.hintText).toBe('');
  });
});
