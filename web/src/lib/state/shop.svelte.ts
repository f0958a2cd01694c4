// The shop's state.
export class ShopState {}
