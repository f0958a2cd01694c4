// The stash sweep's state.
export class SweepState {}
