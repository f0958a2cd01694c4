// The page's one root state, handed to every component through the component context.
import { getContext, setContext } from 'svelte';
import type { PageState } from './page.svelte';

const KEY = Symbol('tarvik-page');

export function providePage(page: PageState): void {
  setContext(KEY, page);
}

export function usePage(): PageState {
  const page = getContext<PageState | undefined>(KEY);
  if (!page) throw new Error('usePage() outside the page');
  return page;
}
