// The page's only way to the native side: commands, events, window drag, clipboard, URL opener,
// updater and restart. The transport is the web view's message handler; a stand-in can replace it
// (development in a browser, page tests).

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

/** Calls a command; rejects with the command's failure text (a string). */
export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return (await currentTransport().call(cmd, args)) as T;
  } catch (e) {
    throw toError(e);
  }
}

/** Delivers an event to the page's listeners of that name (called by the native side or a stand-in). */
export function dispatchEvent(event: string, payload: unknown): void {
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
export async function listen<T>(event: string, handler: (e: BridgeEvent<T>) => void): Promise<() => void> {
  const id = await invoke<number>('plugin:event|listen', { event });
  listeners.set(id, { event, handler: handler as Handler });
  return () => {
    if (!listeners.delete(id)) return;
    invoke('plugin:event|unlisten', { event, id }).catch(() => {});
  };
}

export const appWindow = {
  startDragging: () => invoke<null>('plugin:window|start_dragging'),
  hide: () => invoke<null>('plugin:window|hide'),
  show: () => invoke<null>('plugin:window|show'),
  minimize: () => invoke<null>('plugin:window|minimize'),
  setFocus: () => invoke<null>('plugin:window|set_focus'),
};

export const clipboard = {
  readText: () => invoke<string>('plugin:clipboard|read_text'),
  writeText: (text: string) => invoke<null>('plugin:clipboard|write_text', { text }),
};

export function openUrl(url: string): Promise<null> {
  return invoke<null>('plugin:opener|open_url', { url });
}

export function relaunch(): Promise<null> {
  return invoke<null>('plugin:process|restart');
}

export interface UpdateInfo {
  version: string;
  currentVersion: string;
  date?: string | null;
  body?: string | null;
}

export type DownloadEvent =
  | { event: 'Started'; data: { contentLength?: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

export const updater = {
  /** The newer release, or null when the program is up to date. */
  check: () => invoke<UpdateInfo | null>('plugin:updater|check'),
  /** Downloads and installs the release found by the last check, reporting progress. */
  async downloadAndInstall(onEvent?: (e: DownloadEvent) => void): Promise<void> {
    const stop = onEvent ? await listen<DownloadEvent>('updater://progress', (e) => onEvent(e.payload)) : undefined;
    try {
      await invoke<null>('plugin:updater|download_and_install');
    } finally {
      stop?.();
    }
  },
};
