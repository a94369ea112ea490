"""The facts the game and its tools share (tools/shared/facts.json), for the scene generators.

    sys.path.insert(0, <repo>/tools/shared); import facts
    facts.SOUNDS, facts.SKINS, facts.BANDS, facts.band_of(n), facts.sound_table(),
    facts.skin_sprite(skin), facts.skin_record(skin)
"""
import json
import os

_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "facts.json")

with open(_PATH, encoding="utf-8") as _f:
    DATA = json.load(_f)

SOUNDS = DATA["sounds"]
SKINS = DATA["skins"]
BANDS = DATA["bands"]
MENU_MUSIC = DATA["menuMusic"]


def band_of(n):
    """The band record of level n (1-based)."""
    for b in BANDS:
        if b["first"] <= n <= b["last"]:
            return b
    return BANDS[-1]


def sound_table():
    """The AudioManager's "sounds" field: the same table in every scene that carries one."""
    return [{"name": s["name"], "clip": s["name"], "volume": s["volume"],
             "volumeVariance": s["volumeVariance"], "pitch": 1, "pitchVariance": s["pitchVariance"],
             "loop": s["loop"], "mixerGroup": s["group"]} for s in SOUNDS]


def skin_sprite(skin):
    """The sprite path of a skin's ball."""
    return "sprites/balls/%s.svg" % skin["sprite"]


def skin_record(skin):
    """A BallSkin record as scenes store it."""
    return {"BallName": skin["name"], "BallImage": skin_sprite(skin),
            "BallSpecialCapabilities": skin["ability"], "BallDescription": skin["description"],
            "CoinPrice": skin["price"]}
