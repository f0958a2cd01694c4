// A function that remembers its last answer: called again with the same arguments (the same values or
// objects), it answers without running. The page's state reads its expensive derived values through
// this, since a derived value read outside the drawing code is worked out again on every read.
export function memoLast<A extends readonly unknown[], R>(fn: (...args: A) => R): (...args: A) => R {
  let last: { args: A; value: R } | null = null;
  return (...args: A): R => {
    if (last && last.args.length === args.length && last.args.every((a, i) => Object.is(a, args[i]))) return last.value;
    const value = fn(...args);
    last = { args, value };
    return value;
  };
}
