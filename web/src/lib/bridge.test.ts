import { afterEach, describe, expect, it } from 'vitest';
import { dispatchEvent, listen, setTransport } from './bridge';

describe('listening to native events', () => {
  afterEach(() => setTransport(undefined));

  it('hands a listener the events that arrive while its id is on the way, then the later ones', async () => {
    let answer: (id: number) => void = () => {};
    setTransport({ call: () => new Promise((resolve) => (answer = resolve)) });
    const got: unknown[] = [];
    const stopping = listen('zone-changed', (e) => got.push(e.payload));
    dispatchEvent('zone-changed', { zone: 'Clearfell' });
    dispatchEvent('deep-link-sync', 'tarvik://sync?build=x');
    answer(7);
    await stopping;
    expect(got).toEqual([{ zone: 'Clearfell' }]);

    dispatchEvent('zone-changed', { zone: 'Ogham Farmlands' });
    expect(got).toEqual([{ zone: 'Clearfell' }, { zone: 'Ogham Farmlands' }]);
  });

  it('keeps nothing for a listen that was refused', async () => {
    let refuse: (e: string) => void = () => {};
    setTransport({ call: () => new Promise((_r, reject) => (refuse = reject)) });
    const got: unknown[] = [];
    const stopping = listen('zone-changed', (e) => got.push(e.payload));
    dispatchEvent('zone-changed', { zone: 'Clearfell' });
    refuse('no');
    await expect(stopping).rejects.toBe('no');
    dispatchEvent('zone-changed', { zone: 'Ogham Farmlands' });
    expect(got).toEqual([]);
  });
});
