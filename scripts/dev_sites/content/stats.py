"""Modifier wordings as the game writes them, with their affix type and Trade2 stat id.

A label is the line with its numbers replaced by "#". Weapon and armour pieces roll local versions
of a few modifiers; Trade2 gives those their own ids (LOCAL below).
"""

# label -> (affix type, Trade2 stat id)
STATS = {
    # life, mana, energy shield and defences
    "+# to maximum Life": ("prefix", "explicit.stat_3299347043"),
    "+# to maximum Mana": ("prefix", "explicit.stat_1050105434"),
    "+# to maximum Energy Shield": ("prefix", "explicit.stat_4052037485"),
    "#% increased Energy Shield": ("prefix", "explicit.stat_4015621042"),
    "#% increased Armour": ("prefix", "explicit.stat_1062208444"),
    "+# to Armour": ("prefix", "explicit.stat_3484657501"),
    "#% increased Evasion Rating": ("prefix", "explicit.stat_124859000"),
    "+# to Evasion Rating": ("prefix", "explicit.stat_53045048"),
    "#% increased Armour and Evasion": ("prefix", "explicit.stat_2451402625"),
    "#% increased Armour and Energy Shield": ("prefix", "explicit.stat_3321629045"),
    "#% increased Evasion and Energy Shield": ("prefix", "explicit.stat_1999113824"),
    "#% increased Life Regeneration rate": ("suffix", "explicit.stat_44972811"),
    "#% increased Mana Regeneration Rate": ("suffix", "explicit.stat_789117908"),
    "#% increased Stun Threshold": ("suffix", "explicit.stat_680068163"),
    "#% increased Block chance": ("prefix", "explicit.stat_2481353198"),
    # resistances
    "+#% to Fire Resistance": ("suffix", "explicit.stat_3372524247"),
    "+#% to Cold Resistance": ("suffix", "explicit.stat_4220027924"),
    "+#% to Lightning Resistance": ("suffix", "explicit.stat_1671376347"),
    "+#% to Chaos Resistance": ("suffix", "explicit.stat_2923486259"),
    "+#% to all Elemental Resistances": ("suffix", "explicit.stat_2901986750"),
    # attributes and utility
    "+# to Strength": ("suffix", "explicit.stat_4080418644"),
    "+# to Dexterity": ("suffix", "explicit.stat_3261801346"),
    "+# to Intelligence": ("suffix", "explicit.stat_328541901"),
    "+# to all Attributes": ("suffix", "explicit.stat_1379411836"),
    "#% increased Movement Speed": ("prefix", "explicit.stat_2250533757"),
    "+# to Spirit": ("prefix", "explicit.stat_3981240776"),
    "#% increased Rarity of Items found": ("suffix", "explicit.stat_3917489142"),
    "+# to Accuracy Rating": ("prefix", "explicit.stat_803737631"),
    "+# Charm Slot": ("suffix", "explicit.stat_1416406066"),
    "#% increased Flask Charges gained": ("suffix", "explicit.stat_1836676211"),
    "#% of Physical Attack Damage Leeched as Life": ("suffix", "explicit.stat_2557965901"),
    "#% of Physical Attack Damage Leeched as Mana": ("suffix", "explicit.stat_707457662"),
    # speed and critical hits
    "#% increased Attack Speed": ("suffix", "explicit.stat_681332047"),
    "#% increased Cast Speed": ("suffix", "explicit.stat_2891184298"),
    "#% increased Skill Speed": ("suffix", "explicit.stat_970213192"),
    "#% increased Critical Hit Chance": ("suffix", "explicit.stat_587431675"),
    "#% increased Critical Hit Chance for Spells": ("suffix", "explicit.stat_737908626"),
    "#% increased Critical Damage Bonus": ("suffix", "explicit.stat_3556824919"),
    "#% increased Projectile Speed": ("prefix", "explicit.stat_3759663284"),
    "#% increased Reload Speed": ("suffix", "explicit.stat_710476746"),
    # skill levels
    "+# to Level of all Spell Skills": ("suffix", "explicit.stat_124131830"),
    "+# to Level of all Minion Skills": ("suffix", "explicit.stat_2162097452"),
    "+# to Level of all Melee Skills": ("suffix", "explicit.stat_9187492"),
    "+# to Level of all Projectile Skills": ("suffix", "explicit.stat_1202301673"),
    "+# to Level of all Lightning Spell Skills": ("suffix", "explicit.stat_1545858329"),
    "+# to Level of all Cold Spell Skills": ("suffix", "explicit.stat_2254480358"),
    "+# to Level of all Fire Spell Skills": ("suffix", "explicit.stat_591105508"),
    "+# to Level of all Chaos Spell Skills": ("suffix", "explicit.stat_4254061474"),
    "+# to Level of all Physical Spell Skills": ("suffix", "explicit.stat_1600707273"),
    # damage
    "#% increased Spell Damage": ("prefix", "explicit.stat_2974417149"),
    "#% increased Lightning Damage": ("prefix", "explicit.stat_2231156303"),
    "#% increased Cold Damage": ("prefix", "explicit.stat_3291658075"),
    "#% increased Fire Damage": ("prefix", "explicit.stat_3962278098"),
    "#% increased Chaos Damage": ("prefix", "explicit.stat_736967255"),
    "#% increased Elemental Damage": ("prefix", "explicit.stat_3141070085"),
    "#% increased Physical Damage": ("prefix", "explicit.stat_1509134228"),
    "#% increased Elemental Damage with Attacks": ("prefix", "explicit.stat_387439868"),
    "#% increased Projectile Damage": ("prefix", "explicit.stat_1839076647"),
    "#% increased Melee Damage": ("prefix", "explicit.stat_1002362373"),
    "#% increased Area of Effect": ("suffix", "explicit.stat_280731498"),
    "#% increased Damage while Shapeshifted": ("prefix", "explicit.stat_2440073079"),
    "#% increased Magnitude of Poison you inflict": ("suffix", "explicit.stat_2487305362"),
    "#% increased Freeze Buildup": ("suffix", "explicit.stat_473429811"),
    "#% increased chance to Shock": ("suffix", "explicit.stat_293638271"),
    "#% increased Stun Buildup": ("suffix", "explicit.stat_239367161"),
    "Adds # to # Physical Damage": ("prefix", "explicit.stat_1940865751"),
    "Adds # to # Lightning Damage": ("prefix", "explicit.stat_3336890334"),
    "Adds # to # Cold Damage": ("prefix", "explicit.stat_1037193709"),
    "Adds # to # Fire Damage": ("prefix", "explicit.stat_709508406"),
    "Adds # to # Chaos Damage": ("prefix", "explicit.stat_2223678961"),
    "Adds # to # Physical Damage to Attacks": ("prefix", "explicit.stat_3032590688"),
    "Adds # to # Lightning Damage to Attacks": ("prefix", "explicit.stat_1754445556"),
    "Adds # to # Cold Damage to Attacks": ("prefix", "explicit.stat_4067062424"),
    "Adds # to # Fire Damage to Attacks": ("prefix", "explicit.stat_1573130764"),
    "Gain #% of Damage as Extra Lightning Damage": ("prefix", "explicit.stat_3278136794"),
    "Gain #% of Damage as Extra Cold Damage": ("prefix", "explicit.stat_2505884597"),
    "Gain #% of Damage as Extra Fire Damage": ("prefix", "explicit.stat_3015669065"),
    "Bow Attacks fire # additional Arrows": ("suffix", "explicit.stat_3885405204"),
    "Loads # additional bolts": ("suffix", "explicit.stat_1039380318"),
    # minions
    "Minions have #% increased maximum Life": ("prefix", "explicit.stat_770672621"),
    "Minions deal #% increased Damage": ("prefix", "explicit.stat_1589917703"),
    "Minions have #% increased Attack and Cast Speed": ("suffix", "explicit.stat_3091578504"),
}

# Local versions on weapons (the weapon's own damage, speed and critical chance).
LOCAL = {
    "#% increased Attack Speed": "explicit.stat_210067635",
    "#% increased Critical Hit Chance": "explicit.stat_518292764",
}


def affix_type(label):
    return STATS[label][0]


def stat_id(label, weapon=False):
    if weapon and label in LOCAL:
        return LOCAL[label]
    return STATS[label][1]
