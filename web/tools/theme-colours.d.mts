import type { Plugin } from 'vite';

export function definedColours(...sheets: string[]): Set<string>;
export function undefinedColourClasses(
  source: string,
  defined: Set<string>,
): Array<{ line: number; className: string; colour: string }>;
export function checkThemeColours(webDir: string): string[];
export function themeColoursPlugin(webDir: string): Plugin;
