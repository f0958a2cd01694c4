// The page's one root state, handed to every component through the component context.
import { getContext, setContext } from 'svelte';
import type { PageShell } from './shell.svelte';

const KEY = Symbol('tarvik-shell');

export function provideShell(shell: PageShell): void {
  setContext(KEY, shell);
}

export function useShell(): PageShell {
  const shell = getContext<PageShell | undefined>(KEY);
  if (!shell) throw new Error('useShell() outside the page shell');
  return shell;
}
