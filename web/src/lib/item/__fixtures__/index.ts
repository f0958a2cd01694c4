// Item texts as the game copies them, by file name without ".txt".
const files = import.meta.glob('./*.txt', { query: '?raw', import: 'default', eager: true }) as Record<string, string>;

export const itemTexts: Record<string, string> = Object.fromEntries(Object.entries(files).map(([path, text]) => [path.replace(/^\.\/|\.txt$/g, ''), text]));

export function itemText(name: string): string {
  const text = itemTexts[name];
  if (text === undefined) throw new Error(`no fixture ${name}`);
  return text;
}
