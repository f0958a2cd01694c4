import { describe, expect, it } from 'vitest';
import { decodeReply } from './bridge';

describe('decodeReply', () => {
  it('reads a reply given as JSON text or as its UTF-8 bytes', () => {
    const value = { economy: { name: 'Caf\u00e9 \u2014 \u{1F600}' }, from_cache: true };
    const text = JSON.stringify(value);
    const bytes = new TextEncoder().encode(text);
    const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
    expect(decodeReply(text)).toEqual(value);
    expect(decodeReply(buffer)).toEqual(value);
    expect(decodeReply(null)).toBeNull();
  });
});
