// The text of a failure, whatever was thrown: a rejection's text, an error's message, else empty.
export function errorText(e: unknown): string {
  if (typeof e === 'string') return e;
  if (e instanceof Error) return e.message;
  return '';
}
