// The player's saved weapon, kept as a parsed item and stored as its text.
import type { ParsedItem } from '../item/types';
import type { PageDeps } from './deps';
import { removeKey, STORAGE_KEYS as K, writeKey } from '../settings/storage';

export class WeaponState {
  #savedWeapon = $state.raw<ParsedItem | null>(null);

  #deps: Pick<PageDeps, 'store' | 'parseItemText'>;

  constructor(deps: Pick<PageDeps, 'store' | 'parseItemText'>) {
    this.#deps = deps;
  }

  get savedWeapon(): ParsedItem | null {
    return this.#savedWeapon;
  }

  /** The weapon restored at start (not stored again). */
  restore(weapon: ParsedItem | null): void {
    this.#savedWeapon = weapon;
  }

  /** The saved-weapon intake: only an item with weapon stats is kept; its text is stored. */
  saveEquippedWeapon(text: string): void {
    let item: ParsedItem | null = null;
    try {
      item = this.#deps.parseItemText(text);
    } catch {
      item = null;
    }
    this.saveCurrentWeapon(item);
  }

  /** The card's save button: an item with weapon stats becomes the saved weapon. */
  saveCurrentWeapon(item: ParsedItem | null): void {
    if (!item?.weaponStats) return;
    this.#savedWeapon = item;
    writeKey(this.#deps.store, K.equippedWeapon, item.raw);
  }

  /** Clears the saved weapon and its stored text. */
  clearSavedWeapon(): void {
    this.#savedWeapon = null;
    removeKey(this.#deps.store, K.equippedWeapon);
  }
}
