// Settings fixed when the page is built (the native build passes them in; defaults are the release ones).
const env = import.meta.env as Record<string, string | undefined>;

/** The maker's data site, scheme and host. */
export const dataSiteUrl: string = env.VITE_TARVIK_DATA_SITE_URL || 'https://tarvik.gg';
/** The Trade2 service, scheme and host (browser links). */
export const tradeSiteUrl: string = env.VITE_TARVIK_TRADE_SITE_URL || 'https://www.pathofexile.com';
/** The build-planner model a sync asks for when a link names none (the native side's default too). */
export const defaultModelSlug: string = env.VITE_TARVIK_DEFAULT_MODEL_SLUG || 'tarvik';
/** The program's version, as the page names it. */
export const appVersion: string = env.VITE_TARVIK_VERSION ?? '';
/** Item images. */
export const itemImageBase = `${dataSiteUrl}/poe2/images/poe2`;
/** The maker's site as named in the page (icon text, footer link). */
export const makerSiteName: string = env.VITE_TARVIK_SITE_NAME || 'Tarvik.gg';
/** The public price source whose prices fill the economy document: short name, site name, address. */
export const priceSourceShortName: string = env.VITE_TARVIK_PRICE_SOURCE_SHORT || 'poe.ninja';
export const priceSourceSiteName: string = env.VITE_TARVIK_PRICE_SOURCE_NAME || 'poe.ninja';
export const priceSourceUrl: string = env.VITE_TARVIK_PRICE_SOURCE_URL || 'https://poe.ninja/poe2/economy';
