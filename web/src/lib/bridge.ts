// The page's only way to the native side: commands, events, window drag, clipboard, URL opener,
// updater and restart. The transport is the web view's message handler; a stand-in can replace it
// (development in a browser, page tests). The program's own commands and events are typed by commands.ts.
import type { CommandArgList, CommandName, CommandReply, EventName, EventTable } from './commands';

export interface BridgeEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export interface Transport {
  /** Sends one call; resolves with the reply value or rejects with the failure text. */
  call(cmd: string, args: Record<string, unknown>): Promise<unknown>;
}

type Handler = (e: BridgeEvent<any>) => void;

interface IpcGlobal {
  /** Called by the native side for every event it emits. */
  dispatch(event: string, payload: unknown): void;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, { postMessage(msg: unknown): Promise<unknown> }> };
    __TARVIK_IPC__?: IpcGlobal;
    __TARVIK_TRANSPORT__?: Transport;
  }
}

const listeners = new Map<number, { event: string; handler: Handler }>();
/**
 * Listen calls still waiting for their id, with the payloads of their event that arrived meanwhile: the
 * native side can deliver an event to a new listener (a kept one, say) before the id's reply is taken.
 */
const pendingListens = new Set<{ event: string; early: unknown[] }>();

function nativeTransport(): Transport | undefined {
  const handler = typeof window !== 'undefined' ? window.webkit?.messageHandlers?.tarvik : undefined;
  if (!handler) return undefined;
  return {
    async call(cmd, args) {
      // The native side answers with the reply as JSON text, or rejects with the failure text.
      const reply = await handler.postMessage({ cmd, args });
      return typeof reply === 'string' ? JSON.parse(reply) : reply;
    },
  };
}

let transport: Transport | undefined;

/** Replaces the transport (the development stand-in and tests use this). */
export function setTransport(t: Transport | undefined): void {
  transport = t;
}

function currentTransport(): Transport {
  const t = transport ?? (typeof window !== 'undefined' ? window.__TARVIK_TRANSPORT__ : undefined) ?? nativeTransport();
  if (!t) throw new Error('The native bridge is not available.');
  return t;
}

function toError(e: unknown): string {
  if (typeof e === 'string') return e;
  if (e instanceof Error) return e.message;
  return String(e);
}

/** Calls one of the shell's own services (window, clipboard, events, ...); rejects with the failure text. */
async function call<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return (await currentTransport().call(cmd, args)) as T;
  } catch (e) {
    throw toError(e);
  }
}

/** Calls one of the program's commands; rejects with the command's failure text (a string). */
export function invoke<C extends CommandName>(cmd: C, ...args: CommandArgList<C>): Promise<CommandReply<C>> {
  return call<CommandReply<C>>(cmd, (args[0] ?? {}) as Record<string, unknown>);
}

/** Delivers an event to the page's listeners of that name (called by the native side or a stand-in). */
export function dispatchEvent(event: string, payload: unknown): void {
  for (const p of pendingListens) if (p.event === event) p.early.push(payload);
  for (const [id, l] of [...listeners]) {
    if (l.event !== event) continue;
    try {
      l.handler({ event, id, payload });
    } catch (e) {
      console.error(`listener of ${event} failed`, e);
    }
  }
}

if (typeof window !== 'undefined') {
  window.__TARVIK_IPC__ = { dispatch: dispatchEvent };
}

/** Listens to a native event; resolves with the function that stops listening. */
export async function listen<E extends EventName | 'updater://progress'>(
  event: E,
  handler: (e: BridgeEvent<E extends EventName ? EventTable[E] : unknown>) => void,
): Promise<() => void> {
  const pending = { event, early: [] as unknown[] };
  pendingListens.add(pending);
  let id: number;
  try {
    id = await call<number>('plugin:event|listen', { event });
  } finally {
    pendingListens.delete(pending);
  }
  listeners.set(id, { event, handler: handler as Handler });
  for (const payload of pending.early) {
    try {
      (handler as Handler)({ event, id, payload });
    } catch (e) {
      console.error(`listener of ${event} failed`, e);
    }
  }
  return () => {
    if (!listeners.delete(id)) return;
    call('plugin:event|unlisten', { event, id }).catch(() => {});
  };
}

export const appWindow = {
  startDragging: () => call<null>('plugin:window|start_dragging'),
  hide: () => call<null>('plugin:window|hide'),
  show: () => call<null>('plugin:window|show'),
  minimize: () => call<null>('plugin:window|minimize'),
  setFocus: () => call<null>('plugin:window|set_focus'),
};

export const clipboard = {
  readText: () => call<string>('plugin:clipboard|read_text'),
  writeText: (text: string) => call<null>('plugin:clipboard|write_text', { text }),
};

export function openUrl(url: string): Promise<null> {
  return call<null>('plugin:opener|open_url', { url });
}

export function relaunch(): Promise<null> {
  return call<null>('plugin:process|restart');
}

export interface UpdateInfo {
  version: string;
  currentVersion: string;
  date?: string | null;
  body?: string | null;
  /** Set when the program cannot replace itself: the release is only named, never downloaded. */
  installBlocked?: { reason: 'package-manager' | 'folder-not-writable'; folder: string } | null;
}

export type DownloadEvent =
  { event: 'Started'; data: { contentLength?: number | null } } | { event: 'Progress'; data: { chunkLength: number } } | { event: 'Finished' };

export const updater = {
  /** The newer release, or null when the program is up to date. */
  check: () => call<UpdateInfo | null>('plugin:updater|check'),
  /** Downloads and installs the release found by the last check, reporting progress. */
  async downloadAndInstall(onEvent?: (e: DownloadEvent) => void): Promise<void> {
    const stop = onEvent ? await listen('updater://progress', (e) => onEvent(e.payload as DownloadEvent)) : undefined;
    try {
      await call<null>('plugin:updater|download_and_install');
    } finally {
      stop?.();
    }
  },
};
