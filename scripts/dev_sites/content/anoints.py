"""Distilled emotions and the notable passives they anoint onto amulets."""

# (slug, name, price in exalted orbs), from the most common to the rarest.
EMOTIONS = [
    ("ire", "Distilled Ire", 0.3),
    ("guilt", "Distilled Guilt", 0.5),
    ("greed", "Distilled Greed", 0.8),
    ("paranoia", "Distilled Paranoia", 1.5),
    ("envy", "Distilled Envy", 2.5),
    ("disgust", "Distilled Disgust", 4),
    ("despair", "Distilled Despair", 7.5),
    ("fear", "Distilled Fear", 12),
    ("suffering", "Distilled Suffering", 22),
    ("isolation", "Distilled Isolation", 48),
]

# (notable, stats, recipe of three emotion slugs)
ANOINTS = [
    ("Heavy Frost", ["30% increased Freeze Buildup", "20% increased Cold Damage"], ["ire", "envy", "fear"]),
    ("Stormcharged", ["20% increased Lightning Damage", "15% increased Magnitude of Shock you inflict"], ["guilt", "envy", "despair"]),
    ("Lord of Horrors", ["Minions have 20% increased maximum Life", "Minions deal 20% increased Damage"], ["greed", "disgust", "suffering"]),
    ("Soul Bloom", ["12% increased maximum Energy Shield", "Energy Shield Recharge starts 20% faster"], ["paranoia", "despair", "suffering"]),
    ("Unbreaking", ["25% increased Stun Threshold", "20% increased Armour"], ["ire", "greed", "disgust"]),
    ("Deadly Force", ["25% increased Critical Damage Bonus", "10% increased Attack Speed with Bows"], ["envy", "fear", "isolation"]),
    ("Breaking Point", ["40% increased Armour Break Duration", "20% increased Physical Damage"], ["guilt", "disgust", "fear"]),
    ("Fast Acting Toxins", ["Poisons you inflict deal Damage 20% faster", "15% increased Poison Duration"], ["paranoia", "envy", "suffering"]),
    ("Primal Rage", ["25% increased Damage while Shapeshifted", "8% increased Skill Speed while Shapeshifted"], ["greed", "fear", "suffering"]),
    ("Cooked", ["25% increased Ignite Magnitude", "Ignites you inflict deal Damage 10% faster"], ["ire", "paranoia", "despair"]),
    ("Tempered Mind", ["20% increased Mana Regeneration Rate", "+25 to maximum Mana"], ["ire", "ire", "guilt"]),
    ("Quick Recovery", ["20% increased Life Regeneration rate", "Recover 2% of maximum Life on Kill"], ["ire", "guilt", "greed"]),
    ("Careful Aim", ["20% increased Accuracy Rating", "15% increased Projectile Damage"], ["guilt", "greed", "envy"]),
    ("Frantic Swings", ["8% increased Attack Speed", "+10 to Dexterity"], ["greed", "paranoia", "disgust"]),
    ("Grenadier", ["20% increased Grenade Damage", "Grenade Skills have +1 Cooldown Use"], ["paranoia", "disgust", "despair"]),
    ("Reinforced Rounds", ["20% increased Damage with Crossbows", "15% increased Reload Speed"], ["envy", "despair", "fear"]),
    ("Bone Chains", ["20% increased Physical Spell Damage", "Spells have 10% chance to inflict Bleeding"], ["disgust", "despair", "isolation"]),
    ("Hulking Smash", ["20% increased Area of Effect of Slam Skills", "25% increased Damage with Slam Skills"], ["greed", "envy", "fear"]),
    ("Molten Heart", ["20% increased Fire Damage", "+10% to Fire Resistance"], ["ire", "greed", "paranoia"]),
    ("Volcanic Fury", ["25% increased Area Damage", "10% increased Area of Effect"], ["guilt", "paranoia", "fear"]),
    ("Mystic Avalanche", ["20% increased Cold Damage", "Spells have 15% increased Critical Hit Chance"], ["envy", "disgust", "suffering"]),
    ("Endless Circuit", ["Lightning Damage Penetrates 10% Lightning Resistance", "12% increased Cast Speed"], ["fear", "suffering", "isolation"]),
    ("Flow Like Water", ["10% increased Skill Speed", "+15% to Cold Resistance"], ["guilt", "guilt", "envy"]),
    ("Falling Sky", ["20% increased Lightning Damage with Attacks", "Attacks have 10% chance to Shock"], ["paranoia", "fear", "fear"]),
    ("Ancestral Alacrity", ["Totems have 20% increased Attack Speed", "15% increased Totem Placement speed"], ["ire", "disgust", "despair"]),
    ("Blood Rush", ["2% of Physical Attack Damage Leeched as Life", "10% increased Life Recovery rate"], ["guilt", "despair", "suffering"]),
    ("Adaptive Skin", ["+10% to all Elemental Resistances", "10% reduced Elemental Ailment Duration on you"], ["ire", "greed", "envy"]),
    ("Serrated Edges", ["20% increased Magnitude of Bleeding you inflict", "10% increased Physical Damage"], ["greed", "greed", "despair"]),
    ("Arcane Intensity", ["15% increased Spell Damage", "10% increased Cast Speed"], ["paranoia", "paranoia", "suffering"]),
    ("Wind Ward", ["15% increased Evasion Rating", "5% increased Movement Speed"], ["ire", "envy", "envy"]),
    ("Eternal Youth", ["Energy Shield Recharge is not delayed by Damage", "20% reduced maximum Life"], ["despair", "fear", "suffering"]),
    ("Chillproof", ["Immune to Freeze", "+20% to Cold Resistance"], ["guilt", "fear", "isolation"]),
]

# Emotions the anoints document still names by their older "Liquid" names; the economy prices them,
# and the game writes them, as "Distilled ...".
LIQUID_NAMED = {"isolation", "suffering"}

# Anoints that no build recommends carry no list at all (the page reads a missing list as empty).
UNRECOMMENDED_WITHOUT_LIST = {"Chillproof", "Eternal Youth"}
