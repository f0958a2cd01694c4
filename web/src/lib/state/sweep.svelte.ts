// The stash sweep's state: the preset copied last, marked for 2.8 s.
import { SweepCopier } from '../sweep/copy';
import type { Lifecycle } from './lifecycle';

export class SweepState {
  copiedSweepId = $state('');

  #copier: SweepCopier;

  constructor(writeClipboard: (text: string) => Promise<unknown>, life: Lifecycle) {
    this.#copier = new SweepCopier(writeClipboard, life.timers, (id) => (this.copiedSweepId = id));
    life.onTeardown(() => this.#copier.stop());
  }

  /** Copies a preset's expression through the shell's clipboard; a failed write shows nothing. */
  copySweepRegex(id: string, regex: string): Promise<void> {
    return this.#copier.copy(id, regex);
  }
}
