#!/usr/bin/env python3
"""Writes the level scenes 1-5 and their object templates from the tables below.

    python3 tools/levels/make_levels.py            # rewrites assets/templates/*.json and
                                                   # assets/scenes/level_0N.json

The JSON it writes is the shipped data; edit the tables here and run it again rather than
editing the files by hand, so the five levels stay consistent. assets/scenes/LEVELS.md explains
the layout rules that the numbers follow.
"""
import json
import os
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
ASSETS = os.path.join(ROOT, "assets")

# Shaft geometry (world units). The pool recycles platforms at this height; the catch net sits
# exactly there so a recycled platform rises out of it.
SPAWN_Y = -5.4
SLAB_H = 0.4
SLAB_LEN = 5.0          # each side of a platform; long enough to reach a wall from any gap
BALL_R = 0.25
BALL_START = (1.9, -2.4)  # over the first platform's right-hand slab whatever its x
COIN_LAYER = 9

DUSK_BG = "#1B2A6B"
PLATFORM = "#5ED1FF"
COIN = "#FFD23F"
HAZARD = "#FF4D6D"
ICE = "#BFF3FF"
MAGNET = "#FF5A4E"
LIGHTNING = "#FFE14D"
SHIELD = "#3EE6C1"

# ---------------------------------------------------------------------------------------------
# Levels. Depths are the starting y of things below the first screen; everything there rises
# at the scroll speed once the ball has dropped.

LEVELS = [
    {
        "n": 1, "scroll": 1.2, "spawnRate": 9.0, "gap": 1.6, "finish": -62.0,
        "ice": None, "tutorial": True,
        "coins": [("column", 1.2, -10, 5), ("row", -1.6, -18, 3), ("column", -1.0, -26, 5),
                  ("arc", 0.0, -34, 5), ("column", 1.8, -42, 4), ("row", 0.0, -50, 4)],
        "powerups": [("magnet", -1.2, -30)],
        "spikes": [(-1.6, -46)],
        "saws": [],
        "diagonals": [],
    },
    {
        "n": 2, "scroll": 1.35, "spawnRate": 8.5, "gap": 1.5, "finish": -76.0,
        "ice": None, "tutorial": False,
        "coins": [("column", -1.5, -10, 5), ("arc", 0.8, -18, 5), ("row", 0.0, -27, 4),
                  ("column", 1.6, -36, 5), ("arc", -0.8, -48, 5), ("column", 0.0, -60, 5),
                  ("row", 0.0, -68, 3)],
        "powerups": [("magnet", 1.4, -24), ("shield", -1.4, -44)],
        "spikes": [(1.4, -32), (-1.4, -56)],
        "saws": [(-40, 1.5)],
        "diagonals": [],
    },
    {
        "n": 3, "scroll": 1.5, "spawnRate": 8.0, "gap": 1.4, "finish": -90.0,
        "ice": (6.0, 9.0), "tutorial": False,
        "coins": [("column", 1.4, -10, 5), ("arc", -0.6, -19, 5), ("row", 0.0, -29, 4),
                  ("column", -1.8, -38, 5), ("arc", 1.0, -50, 5), ("column", 0.2, -62, 6),
                  ("row", 0.0, -72, 4), ("column", -1.2, -80, 4)],
        "powerups": [("shield", -1.3, -24), ("magnet", 1.5, -44), ("lightning", 0.0, -66)],
        "spikes": [(-1.5, -34), (1.5, -56), (-0.2, -76)],
        "saws": [(-46, 1.6), (-70, 1.8)],
        "diagonals": [],
    },
    {
        "n": 4, "scroll": 1.65, "spawnRate": 7.5, "gap": 1.3, "finish": -104.0,
        "ice": (4.5, 7.0), "tutorial": False,
        "coins": [("arc", 0.0, -10, 5), ("column", -1.6, -19, 5), ("row", 0.0, -29, 4),
                  ("column", 1.7, -38, 5), ("arc", -0.8, -50, 5), ("column", 0.6, -62, 6),
                  ("row", 0.0, -74, 4), ("arc", 0.8, -84, 5), ("column", -1.4, -94, 4)],
        "powerups": [("magnet", -1.5, -24), ("lightning", 1.4, -46), ("shield", -0.4, -70),
                     ("magnet", 1.2, -88)],
        "spikes": [(1.5, -33), (-1.5, -54), (0.0, -80), (1.6, -97)],
        "saws": [(-42, 1.8), (-66, 2.0)],
        "diagonals": [(-58, 1.0, True)],
    },
    {
        "n": 5, "scroll": 1.8, "spawnRate": 7.0, "gap": 1.2, "finish": -118.0,
        "ice": (3.5, 5.5), "tutorial": False,
        "coins": [("column", 0.0, -10, 5), ("arc", -1.0, -19, 5), ("row", 0.0, -29, 4),
                  ("column", 1.6, -38, 6), ("arc", 0.6, -50, 5), ("column", -1.7, -61, 5),
                  ("row", 0.0, -73, 4), ("arc", -0.4, -85, 5), ("column", 1.2, -96, 5),
                  ("row", 0.0, -106, 4)],
        "powerups": [("shield", 1.4, -24), ("lightning", -1.4, -44), ("magnet", 0.8, -68),
                     ("shield", -1.0, -90)],
        "spikes": [(-1.5, -33), (1.5, -55), (-0.8, -79), (1.4, -101)],
        "saws": [(-46, 2.0), (-64, 2.2), (-92, 2.4)],
        "diagonals": [(-74, 1.1, True), (-110, 1.2, False)],
    },
]

SOUNDS = [
    ("Main Menu", True, "Music", 0.6),
    ("Theme", True, "Music", 0.6),
    ("Theme Music Garden", True, "Music", 0.6),
    ("Theme Music Night", True, "Music", 0.6),
    ("Coin Collect", False, "Effects", 0.7),
    ("Power Up Collect", False, "Effects", 0.8),
    ("Ice Breaking", False, "Effects", 0.8),
    ("Bounce", False, "Effects", 0.45),
    ("Player Death", False, "Effects", 0.9),
    ("Win Sound", False, "Effects", 0.9),
    ("Button Click", False, "Effects", 0.7),
]


# ---------------------------------------------------------------------------------------------
# Helpers

def sprite(path, color=None, layer=None, order=None, **extra):
    c = {"type": "SpriteRenderer", "sprite": path}
    if color:
        c["color"] = color
    if layer:
        c["sortingLayer"] = layer
    if order is not None:
        c["orderInLayer"] = order
    c.update(extra)
    return c


def scroller(kind="Kinematic"):
    return [{"type": "Rigidbody", "bodyType": kind, "gravityScale": 0},
            {"type": "ScrollingObject"}]


def rect(anchor_min=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5), pos=(0, 0), size=(100, 100)):
    return {"type": "RectTransform", "anchorMin": list(anchor_min),
            "anchorMax": list(anchor_max if anchor_max else anchor_min), "pivot": list(pivot),
            "anchoredPosition": list(pos), "sizeDelta": list(size)}


def stretch(inset=0):
    return rect((0, 0), (1, 1), (0.5, 0.5), (0, 0), (-inset, -inset))


def image(path=None, color=None, raycast=False, **extra):
    c = {"type": "Image", "raycastTarget": raycast}
    if path:
        c["sprite"] = path
    if color:
        c["color"] = color
    c.update(extra)
    return c


def text(s, size, color="#FFFFFF", align="MiddleCenter", bold=True, wrap=False):
    return {"type": "Text", "text": s, "fontSize": size, "color": color, "alignment": align,
            "bold": bold, "wrap": wrap}


def ui(name, comps, children=None, active=True):
    o = {"name": name, "components": comps}
    if children:
        o["children"] = children
    if not active:
        o["active"] = False
    return o


def write(path, doc):
    full = os.path.join(ASSETS, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def gap_tag(gap):
    return "%03d" % round(gap * 100)


# ---------------------------------------------------------------------------------------------
# Templates

def particle(name, count, color_a, color_b, sprite_path, speed=(1.0, 3.0), life=(0.4, 0.8),
             size=(0.22, 0.0), gravity=-4.0, spread=360.0, direction=90.0, spin=0.0):
    return {"object": {"name": name, "components": [{
        "type": "ParticleEffect", "count": count, "lifetimeMin": life[0], "lifetimeMax": life[1],
        "speedMin": speed[0], "speedMax": speed[1], "direction": direction, "spread": spread,
        "gravity": gravity, "startSize": size[0], "endSize": size[1], "startColor": color_a,
        "endColor": color_b, "sprite": sprite_path, "angularSpeed": spin, "playOnStart": True,
        "destroyWhenDone": True, "sortingLayer": "Foreground", "orderInLayer": 5}]}}


def write_templates():
    dot = "sprites/particles/particle_dot.svg"
    sparkle = "sprites/particles/particle_sparkle.svg"
    shard = "sprites/particles/particle_shard.svg"
    spark = "sprites/particles/particle_spark.svg"
    write("templates/fx_ground.json", particle("Platform Burst", 14, PLATFORM, "#2E8FD600", shard,
                                               speed=(1.5, 3.5), size=(0.2, 0.06), gravity=-6, spin=360))
    write("templates/fx_coin.json", particle("Coin Burst", 10, COIN, "#FFD23F00", sparkle,
                                             speed=(1.0, 2.4), life=(0.3, 0.6), gravity=0, spin=180))
    write("templates/fx_magnet.json", particle("Magnet Burst", 16, MAGNET, "#FF5A4E00", dot,
                                               speed=(1.5, 3.0), gravity=0))
    write("templates/fx_lightning.json", particle("Lightning Burst", 16, LIGHTNING, "#FFE14D00", spark,
                                                  speed=(2.0, 4.0), life=(0.3, 0.6), gravity=0))
    write("templates/fx_shield.json", particle("Shield Burst", 16, SHIELD, "#3EE6C100", sparkle,
                                               speed=(1.2, 2.6), gravity=0, spin=120))
    write("templates/fx_ice_break.json", particle("Ice Break", 14, "#FFFFFF", "#BFF3FF00", shard,
                                                  speed=(1.5, 3.5), size=(0.24, 0.08), gravity=-8, spin=540))
    write("templates/fx_dead.json", particle("Ball Burst", 22, "#FFFFFF", "#FF4D6D00", dot,
                                             speed=(2.0, 5.0), life=(0.5, 1.0), size=(0.28, 0.0), gravity=-6))

    for gap in sorted({lv["gap"] for lv in LEVELS}):
        side = gap / 2 + SLAB_LEN / 2
        def slab(name, x):
            return {"name": name, "tag": "Ground", "position": [x, 0], "components": [
                {"type": "BoxCollider", "size": [SLAB_LEN, SLAB_H], "friction": 0.1}],
                "children": [{"name": "Art", "scale": [SLAB_LEN / 4.0, 1],
                              "components": [sprite("sprites/world/platform_dusk.svg")]}]}
        write("templates/platform_gap%s.json" % gap_tag(gap), {"object": {
            "name": "Platform",
            "comment": "Scoring trigger in the gap at the root, so the whole platform breaks when "
                       "the ball drops through. Slabs are tagged Ground for the bounce.",
            "components": scroller() + [
                {"type": "BoxCollider", "isTrigger": True, "size": [gap - 0.1, SLAB_H + 0.1]},
                {"type": "Ground", "score": 1}],
            "children": [slab("Left", -side), slab("Right", side)]}})

    write("templates/coin.json", {"object": {
        "name": "Coin", "layer": COIN_LAYER,
        "comment": "Dynamic without gravity so the magnet can pull it; the scroller sets its speed.",
        "components": [
            {"type": "Rigidbody", "bodyType": "Dynamic", "gravityScale": 0, "mass": 0.2,
             "fixedRotation": True},
            {"type": "ScrollingObject"},
            {"type": "CircleCollider", "isTrigger": True, "radius": 0.19},
            {"type": "AddPoint", "Score": 1},
            sprite("sprites/pickups/coin.svg", order=2)]}})

    for kind, comp, tint, art in [("magnet", "Magnet", MAGNET, "magnet"),
                                  ("lightning", "Lightning", LIGHTNING, "lightning"),
                                  ("shield", "Shield", SHIELD, "shield")]:
        write("templates/%s.json" % kind, {"object": {
            "name": comp,
            "components": scroller() + [
                {"type": "CircleCollider", "isTrigger": True, "radius": 0.27},
                {"type": comp},
                sprite("sprites/pickups/%s.svg" % art, order=3),
                {"type": "Animator", "loop": True, "tracks": [
                    {"property": "scale", "keys": [[0, 1], [0.5, 1.12], [1, 1]]}]}],
            "children": [{"name": "Glow", "scale": 0.8, "components": [
                sprite("sprites/pickups/glow.svg", tint + "AA", order=1)]}]}})

    write("templates/spikes.json", {"object": {
        "name": "Spikes",
        "components": scroller() + [
            {"type": "BoxCollider", "isTrigger": True, "size": [1.9, 0.3]},
            {"type": "PlayerDamager"},
            sprite("sprites/hazards/spikes.svg", order=4)]}})

    write("templates/saw.json", {"object": {
        "name": "Saw",
        "components": scroller() + [
            {"type": "CircleCollider", "isTrigger": True, "radius": 0.34},
            {"type": "PlayerDamager"},
            {"type": "MovingTrap", "speedX": 1.5},
            sprite("sprites/hazards/saw.svg", order=4),
            {"type": "Animator", "loop": True, "tracks": [
                {"property": "rotation", "keys": [[0, 0, -720, -720], [0.5, -360, -720, -720]]}]}]}})

    write("templates/spikeball.json", {"object": {
        "name": "Spike Ball",
        "components": scroller() + [
            {"type": "CircleCollider", "isTrigger": True, "radius": 0.28},
            {"type": "PlayerDamager"},
            {"type": "DiagonalMovingTrap", "speedXY": 1.0},
            sprite("sprites/hazards/spikeball.svg", order=4),
            {"type": "Animator", "loop": True, "tracks": [
                {"property": "rotation", "keys": [[0, 0, 360, 360], [1, 360, 360, 360]]}]}]}})

    write("templates/ice_spike.json", {"object": {
        "name": "Ice Spike",
        "comment": "Falls under its own gravity; the damping holds it to about 2.5 units/s so the "
                   "frost trail below it shows it coming before it reaches the ball.",
        "components": [
            {"type": "Rigidbody", "bodyType": "Dynamic", "gravityScale": 1, "linearDamping": 4,
             "fixedRotation": True},
            {"type": "BoxCollider", "isTrigger": True, "size": [0.2, 1.1]},
            {"type": "IceFalling"},
            sprite("sprites/hazards/ice_shard.svg", order=6)],
        "children": [{"name": "Frost Trail", "position": [0, -2.3], "scale": [0.4, 2.4],
                      "components": [sprite("sprites/pickups/glow.svg", ICE + "66", order=0)]}]}})


# ---------------------------------------------------------------------------------------------
# Scenes

def coin_positions(pattern, x, y, n):
    if pattern == "column":
        return [(x, y - 0.6 * i) for i in range(n)]
    if pattern == "row":
        w = 0.7
        return [(x + (i - (n - 1) / 2) * w, y) for i in range(n)]
    if pattern == "arc":
        pts = []
        for i in range(n):
            u = (i - (n - 1) / 2) / max(1, (n - 1) / 2)
            pts.append((x + u * 1.2, y - 0.5 * (1 - u * u) * 1.6))
        return pts
    raise ValueError(pattern)


def hud():
    def bar(name, icon, color, y):
        # Along the bottom edge: the ball rides near the top of the screen.
        return ui(name, [rect((0.5, 0), None, (0.5, 0), (60, y), (560, 44)), image("sprites/ui/progress_bg.svg"),
                         {"type": "Slider", "minValue": 0, "maxValue": 100, "value": 100,
                          "fillRect": "Canvas/HUD/%s/Fill" % name}],
                  [ui("Fill", [stretch(12), image("sprites/ui/progress_fill.svg", color)]),
                   ui("Icon", [rect((0, 0.5), None, (1, 0.5), (-14, 0), (84, 84)),
                               image("sprites/pickups/%s.svg" % icon)])], active=False)
    return ui("HUD", [stretch()], [
        ui("Coin Icon", [rect((0, 1), None, (0, 1), (36, -36), (96, 96)), image("sprites/ui/icons/icon_coin.svg")]),
        ui("Score", [rect((0, 1), None, (0, 1), (140, -30), (420, 110)), text("0", 80, align="MiddleLeft")]),
        ui("Distance", [rect((1, 1), None, (1, 1), (-40, -30), (420, 110)),
                        text("0 km", 56, "#D8DEFF", align="MiddleRight", bold=False)], active=False),
        bar("MagnetBar", "magnet", MAGNET, 190),
        bar("LightningBar", "lightning", LIGHTNING, 120),
        bar("ShieldBar", "shield", SHIELD, 50),
    ])


def button(name, label, color_sprite, target, comp, method, pos, icon=None, width=560):
    kids = [ui("Label", [stretch(), text(label, 60)])]
    if icon:
        kids[0] = ui("Label", [rect((0, 0), (1, 1), (0.5, 0.5), (40, 4), (0, 0)), text(label, 60)])
        kids.append(ui("Icon", [rect((0, 0.5), None, (0, 0.5), (46, 6), (88, 88)),
                                image("sprites/ui/icons/%s.svg" % icon)]))
    return ui(name, [rect((0.5, 0.5), None, (0.5, 0.5), pos, (width, 170)),
                     image(color_sprite[0], color_sprite[1], raycast=True),
                     {"type": "Button", "onClick": [{"target": target, "component": comp, "method": method}]}],
              kids)


def defeat_screen():
    return ui("DefeatScreen", [stretch(), image(None, "#0B1233B0", raycast=True)], [
        ui("Panel", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 0), (900, 1060)), image("sprites/ui/panel_dark.svg")]),
        ui("Title", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 380), (820, 140)), text("Ouch!", 110)]),
        ui("Hint", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 270), (820, 90)),
                    text("Your coins are safe in the bank.", 44, "#C9D2FF", bold=False)]),
        button("WatchVideo", "Revive", ("sprites/ui/button_green.svg", None), "AdsManager", "AdsManager",
               "ShowRewardedVideo", (0, 90), icon="icon_video"),
        button("Retry", "Try again", ("sprites/ui/button.svg", "#7FD0FF"), "GameControl", "GameControl",
               "loadActiveScene", (0, -110), icon="icon_retry"),
        button("Menu", "Menu", ("sprites/ui/button.svg", "#B9A7FF"), "GameControl", "GameControl",
               "returnToMainMenu", (0, -310), icon="icon_home"),
        ui("AdsNotReady", [rect((0.5, 0.5), None, (0.5, 0.5), (0, -620), (900, 120)),
                           image("sprites/ui/panel_dark.svg"),
                           ], [ui("Text", [stretch(), text("No video is ready yet. Try again soon!", 40)])],
           active=False),
    ], active=False)


def win_screen():
    return ui("WinScreen", [stretch(), image(None, "#0B123380", raycast=True)], [
        ui("Panel", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 120), (900, 620)), image("sprites/ui/panel_dark.svg")]),
        ui("Title", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 280), (860, 150)), text("Level complete!", 96)]),
        ui("Coins", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 150), (860, 90)),
                     text("Coins banked", 46, COIN, bold=False)]),
        ui("Prompt", [rect((0.5, 0.5), None, (0.5, 0.5), (0, -10), (860, 100)), text("Tap to continue", 58)]),
        ui("Hand", [rect((0.5, 0.5), None, (0.5, 1), (0, -120), (160, 200)), image("sprites/ui/tutorial_hand.svg"),
                    {"type": "Animator", "loop": True, "tracks": [
                        {"property": "position.y", "keys": [[0, 0], [0.4, 18], [0.8, 0]]}]}]),
    ], active=False)


def loading_screen():
    return ui("Loading", [stretch(), image(None, DUSK_BG, raycast=True)], [
        ui("Emblem", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 260), (300, 300)), image("sprites/ui/logo_emblem.svg")]),
        ui("Bar", [rect((0.5, 0.5), None, (0.5, 0.5), (0, -40), (640, 52)), image("sprites/ui/progress_bg.svg"),
                   {"type": "Slider", "minValue": 0, "maxValue": 1, "value": 0,
                    "fillRect": "Canvas/Loading/Bar/Fill"}],
           [ui("Fill", [stretch(12), image("sprites/ui/progress_fill.svg", PLATFORM)])]),
        ui("Percent", [rect((0.5, 0.5), None, (0.5, 0.5), (0, -140), (800, 100)), text("Loading (0%)", 54)]),
    ], active=False)


def level_scene(lv):
    n = lv["n"]
    gap = lv["gap"]
    objects = []

    objects.append({"name": "AudioManager", "components": [{"type": "AudioManager", "sounds": [
        {"name": name, "clip": name, "volume": vol, "volumeVariance": 0.0 if loop else 0.1,
         "pitch": 1, "pitchVariance": 0.0 if loop else 0.1, "loop": loop, "mixerGroup": group}
        for name, loop, group, vol in SOUNDS]}]})
    objects.append({"name": "ChosenBall", "components": [{"type": "ChosenBall", "ballSkin": {
        "BallName": "Normal Ball", "BallImage": "sprites/balls/ball_normal.svg",
        "BallSpecialCapabilities": "", "BallDescription": "The ball that started it all.",
        "CoinPrice": 0}}]})
    objects.append({"name": "AdsManager", "components": [
        {"type": "AdsManager", "AdsNotReady": "Canvas/DefeatScreen/AdsNotReady"}]})

    objects.append({"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [
        {"type": "Camera", "orthographicSize": 5, "backgroundColor": DUSK_BG},
        {"type": "CameraFollow", "target": "Player/Ball", "smoothingCameraPositionSpeed": 7}],
        "children": [{"name": "Backdrop", "position": [0, 0, 10], "components": [
            sprite("sprites/world/bg_dusk.svg", layer="Background")]}]})

    gc = {"type": "GameControl",
          "activateDistance": True, "iceFalling": lv["ice"] is not None,
          "scrollSpeed": lv["scroll"], "lightningSpeed": -14,
          "minSpawnTime": lv["ice"][0] if lv["ice"] else 0, "maxSpawnTime": lv["ice"][1] if lv["ice"] else 0,
          "scoreText": "Canvas/HUD/Score", "distanceText": "Canvas/HUD/Distance",
          "player": "Player/Ball", "playerParent": "Player", "playerSprite": "Player/Ball",
          "RevivedAnimator": "Player/Ball",
          "groundParticle": "templates/fx_ground.json", "coinParticle": "templates/fx_coin.json",
          "magnetParticle": "templates/fx_magnet.json", "lightningParticle": "templates/fx_lightning.json",
          "shieldParticle": "templates/fx_shield.json", "iceSpikeBreakingParticle": "templates/fx_ice_break.json",
          "deadParticle": "templates/fx_dead.json",
          "playerLight": "Player/Ball/Light", "magnetLight": "Player/Ball/MagnetLight",
          "lightningLight": "Player/Ball/LightningLight", "shieldLight": "Player/Ball/ShieldLight",
          "magnetDurationSlider": "Canvas/HUD/MagnetBar", "lightningDurationSlider": "Canvas/HUD/LightningBar",
          "shieldDurationSlider": "Canvas/HUD/ShieldBar",
          "wallLeft": "Walls/Left", "wallRight": "Walls/Right",
          "finishCollider": "Finish Line", "finishGround": "Finish",
          "IceSpike": "templates/ice_spike.json",
          "defeatScreen": "Canvas/DefeatScreen", "winScreen": "Canvas/WinScreen",
          "watchVideoButton": "Canvas/DefeatScreen/WatchVideo",
          "loadingScreen": "Canvas/Loading", "progressBar": "Canvas/Loading/Bar",
          "percentLoaded": "Canvas/Loading/Percent", "sceneFader": "Fader", "levelText": "Canvas/LevelTitle",
          "curve": [[0, 0], [0.4, 1], [1, 1]]}
    objects.append({"name": "GameControl", "components": [gc]})
    objects.append({"name": "Fader", "components": [
        {"type": "SceneFader", "img": "Canvas/FaderImage", "curve": [[0, 0], [1, 1]], "gameControl": "GameControl"}]})

    objects.append({"name": "Ground Pool", "components": [
        {"type": "GroundPool", "groundPrefab": "templates/platform_gap%s.json" % gap_tag(gap),
         "groundPoolSize": 5, "spawnRate": lv["spawnRate"], "groundMin": -1.5, "groundMax": 1.6}]})

    wall = lambda name: {"name": name, "components": [{"type": "BoxCollider", "size": [0.4, 400], "friction": 0}]}
    objects.append({"name": "Walls", "children": [wall("Left"), wall("Right")]})

    objects.append({"name": "Catch Net", "position": [0, SPAWN_Y],
                    "comment": "Static floor at the pool's recycling height: the ball cannot fall below "
                               "the platforms, and each recycled platform rises out of it.",
                    "components": [{"type": "BoxCollider", "size": [6.4, SLAB_H], "friction": 0.1,
                                    "bounciness": 0.15},
                                   sprite("sprites/world/net_dusk.svg", layer="Foreground", order=0)]})

    ball_kids = [
        {"name": "Light", "scale": 0.75, "components": [sprite("sprites/pickups/glow.svg", "#FFFFFF55", order=8)]},
        {"name": "MagnetLight", "active": False, "scale": 1.6,
         "components": [sprite("sprites/pickups/magnet_aura.svg", order=9)]},
        {"name": "LightningLight", "active": False, "scale": 0.9,
         "components": [sprite("sprites/pickups/glow.svg", LIGHTNING + "CC", order=8)]},
        {"name": "ShieldLight", "active": False,
         "components": [sprite("sprites/pickups/shield_bubble.svg", order=12)]},
    ]
    objects.append({"name": "Player", "children": [{
        "name": "Ball", "tag": "Player", "position": list(BALL_START), "components": [
            {"type": "Rigidbody", "bodyType": "Dynamic", "mass": 1.5, "fixedRotation": True, "continuous": True},
            {"type": "CircleCollider", "radius": BALL_R, "friction": 0.1},
            sprite("sprites/balls/ball_normal.svg", order=10),
            {"type": "Player", "radiusMagnet": 1.6, "layerMagnet": 1 << COIN_LAYER, "playerSprite": "Player/Ball"},
            {"type": "Animator", "enabled": False, "loop": True, "tracks": [
                {"property": "alpha", "keys": [[0, 1], [0.12, 0.2], [0.24, 1]]}]}],
        "children": ball_kids}]})

    # Finish platform and its trigger.
    objects.append({"name": "Finish", "tag": "Finish_Ground", "position": [0, lv["finish"]],
                    "components": scroller() + [
                        {"type": "BoxCollider", "size": [6.4, 0.48], "friction": 0.3},
                        sprite("sprites/world/platform_finish.svg", order=1)],
                    "children": [{"name": "Flag Left", "position": [-2.35, 0.68],
                                  "components": [sprite("sprites/world/finish_flag.svg", order=2)]},
                                 {"name": "Flag Right", "position": [2.45, 0.68],
                                  "components": [sprite("sprites/world/finish_flag.svg", order=2, flipX=True)]}]})
    objects.append({"name": "Finish Line", "position": [-3.15, lv["finish"] + 8.69],
                    "comment": "Placed by the run controller one screen above the finish; its box sits in "
                               "the left wall, out of reach of the ball and the ice, so the camera keeps "
                               "following the ball (see LEVELS.md).",
                    "components": scroller() + [
                        {"type": "BoxCollider", "isTrigger": True, "size": [0.2, 0.2]},
                        {"type": "Finish"}]})

    # Scattered content.
    k = 0
    for pattern, x, y, count in lv["coins"]:
        for (cx, cy) in coin_positions(pattern, x, y, count):
            k += 1
            objects.append({"template": "templates/coin.json", "name": "Coin %d" % k,
                            "position": [round(cx, 3), round(cy, 3)]})
    for i, (kind, x, y) in enumerate(lv["powerups"]):
        objects.append({"template": "templates/%s.json" % kind, "name": "%s %d" % (kind.capitalize(), i + 1),
                        "position": [x, y]})
    for i, (x, y) in enumerate(lv["spikes"]):
        objects.append({"template": "templates/spikes.json", "name": "Spikes %d" % (i + 1), "position": [x, y]})
    for i, (y, speed) in enumerate(lv["saws"]):
        objects.append({"template": "templates/saw.json", "name": "Saw %d" % (i + 1), "position": [-2.0 + i * 1.3, y],
                        "overrides": {".": {"MovingTrap": {"speedX": speed, "movingRight": i % 2 == 0}}}})
    for i, (y, speed, rising) in enumerate(lv["diagonals"]):
        objects.append({"template": "templates/spikeball.json", "name": "Spike Ball %d" % (i + 1),
                        "position": [0.0, y], "overrides": {".": {"DiagonalMovingTrap": {
                            "speedXY": speed, "diagonalMovingTrapRightTop": rising,
                            "diagonalMovingTrapRightBottom": not rising}}}})

    if lv["tutorial"]:
        objects.append({"name": "Tutorial Trigger", "position": list(BALL_START),
                        "comment": "The ball starts inside it: the prompt shows at once and the first "
                                   "touch lets the run go on.",
                        "components": [{"type": "BoxCollider", "isTrigger": True, "size": [1.0, 1.0]},
                                       {"type": "TutorialActivator", "tutorialText": "Canvas/Tutorial"}]})

    canvas_kids = [hud()]
    if lv["tutorial"]:
        canvas_kids.append(ui("Tutorial", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 120), (900, 300)),
                                           text("Hold your finger left or right of the ball to roll it.\n"
                                                "Drop through the gaps!", 56, wrap=True)],
                              [ui("Hand", [rect((0.5, 0), None, (0.39, 0.93), (0, -60), (160, 200)),
                                           image("sprites/ui/tutorial_hand.svg"),
                                           {"type": "Animator", "loop": True, "tracks": [
                                               {"property": "position.x", "keys": [[0, -120], [0.8, 120], [1.6, -120]]}]}])],
                              active=False))
    canvas_kids += [
        defeat_screen(), win_screen(),
        ui("LevelTitle", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 260), (1000, 200)), text("Level %d" % n, 140)],
           active=False),
        loading_screen(),
        ui("FaderImage", [stretch(), image(None, "#000000", raycast=True)]),
    ]
    objects.append({"name": "Canvas", "components": [
        {"type": "Canvas", "sortOrder": 0},
        {"type": "CanvasScaler", "scaleMode": "ScaleWithScreenSize", "referenceResolution": [1080, 1920],
         "matchWidthOrHeight": 0.5}], "children": canvas_kids})

    return {"name": "Level %d" % n, "objects": objects}


def main():
    write_templates()
    for lv in LEVELS:
        write("scenes/level_%02d.json" % lv["n"], level_scene(lv))
    return 0


if __name__ == "__main__":
    sys.exit(main())
