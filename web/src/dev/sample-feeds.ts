// Small documents for the stand-in when the sample data site's files are not in the tree.
export const sampleBuildWeights = {
  version: 1,
  builds: [
    {
      key: 'druid/frost-wolf',
      slug: 'frost-wolf',
      class_slug: 'druid',
      class_name: 'Druid',
      title: 'Frost Wolf Shapeshifter',
      top_score: 88.4,
      top_ascendancy: 'Shaman',
      portrait: 'portraits/frost-wolf.webp',
      href: '/builds/druid/frost-wolf',
      slots: [],
    },
    {
      key: 'ranger/lightning-arrow',
      slug: 'lightning-arrow',
      class_slug: 'ranger',
      class_name: 'Ranger',
      title: 'Lightning Arrow Deadeye',
      top_score: 91.2,
      top_ascendancy: 'Deadeye',
      portrait: '/portraits/lightning-arrow.webp',
      href: '/builds/ranger/lightning-arrow',
      slots: [],
    },
    {
      key: 'witch/blood-mage',
      slug: 'blood-mage',
      class_slug: 'witch',
      class_name: 'Witch',
      title: 'Blood Mage Bleeder',
      top_score: 79.5,
      href: '/builds/witch/blood-mage',
      slots: [],
    },
  ],
};

export const sampleEconomy = {
  meta: { league: 'Conquerors of Wraeclast', divine_ex: 213.6, chaos_ex: 8.2, updated_at: '2025-01-01T00:00:00Z' },
  uniques_by_name: {},
  currencies_by_name: {},
  emotions_by_name: {},
  chance_bases: [],
};

export const sampleAnoints = { anoints: [], emotions: [] };
