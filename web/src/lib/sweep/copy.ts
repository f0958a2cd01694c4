// Copying a preset's expression: the copied preset stays marked for 2.8 s after the last copy.

export const COPY_MARK_MS = 2800;

export interface MarkTimers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export class SweepCopier {
  #timer: unknown = null;

  /**
   * @param writeText the shell's clipboard write; a rejection means nothing was copied
   * @param mark called with the copied preset's id, and with '' when the mark ends
   */
  constructor(
    private readonly writeText: (text: string) => Promise<unknown>,
    private readonly timers: MarkTimers,
    private readonly mark: (id: string) => void,
  ) {}

  /** Copies `regex`; on success marks `id` and (re)starts the mark's timer. A failed write changes nothing. */
  async copy(id: string, regex: string): Promise<void> {
    try {
      await this.writeText(regex);
    } catch {
      return;
    }
    this.mark(id);
    this.#clear();
    this.#timer = this.timers.setTimeout(() => {
      this.#timer = null;
      this.mark('');
    }, COPY_MARK_MS);
  }

  /** Stops the mark's timer (page tear-down). */
  stop(): void {
    this.#clear();
  }

  #clear(): void {
    if (this.#timer !== null) this.timers.clearTimeout(this.#timer);
    this.#timer = null;
  }
}
