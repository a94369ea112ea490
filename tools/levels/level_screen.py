"""The screen side of every level scene: the play column, the HUD's place and the pause panel.

make_levels.py builds a level's world and its screens; finish_level_scene() then fits the scene
to any window shape. Kept apart from the level tables so the two can change independently.

The play column: the level's camera and canvas show a centred portrait column at most 9:16 for
the window's height (the whole window on a taller, narrower screen). The walls, the ice lane and
the moving traps follow the column's edges, so the shaft is min(5.625, 10 * W / H) units wide
on a W x H window. Beside the column the band's backdrop fills the window.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shared"))
import facts  # noqa: E402  (the band of each level)
from scene_parts import at, click, image, rect, stretch, text, ui  # noqa: E402

# Widest play column, width / height.
COLUMN_ASPECT = 9.0 / 16.0


def _find(objects, name):
    for o in objects:
        if o.get("name") == name:
            return o
    raise ValueError("level scene has no object %r" % name)


def _component(obj, kind):
    for c in obj.get("components", []):
        if c.get("type") == kind:
            return c
    raise ValueError("object %r has no %s" % (obj.get("name"), kind))


def fit_to_column(doc):
    objects = doc["objects"]
    _component(_find(objects, "Main Camera"), "Camera")["maxAspect"] = round(COLUMN_ASPECT, 4)
    canvas = _find(objects, "Canvas")
    _component(canvas, "Canvas")["maxAspect"] = round(COLUMN_ASPECT, 4)
    # The column is never wider than the reference's 9:16, so following its width keeps the
    # whole 1080-unit layout across it at every shape; a taller column only adds height.
    _component(canvas, "CanvasScaler")["matchWidthOrHeight"] = 0


def _set_rect(obj, new_rect):
    comps = obj["components"]
    for i, c in enumerate(comps):
        if c.get("type") == "RectTransform":
            comps[i] = new_rect
            return
    comps.insert(0, new_rect)


def _child(obj, name):
    return _find(obj.get("children", []), name)


# ---------------------------------------------------------------------------------------------
# The HUD's place. The ball rides one unit below the top of the view, so the row it plays in
# starts about three quarters of a unit down: the HUD keeps to a thin strip above that (score,
# level, distance, the pause button) and to the bottom edge (the progress bar, and the power-up
# bars while they run), where new platforms only enter. Canvas units: 1080 across the column.

TOP_STRIP = 104          # canvas units; under half a world unit at every column shape
STRIP_INK = {"dusk": "#0B1233", "garden": "#FFFFFF", "night": "#000000"}


def _band(n):
    return facts.band_of(n)["name"]


def place_hud(doc, n):
    canvas = _find(doc["objects"], "Canvas")
    hud = _child(canvas, "HUD")
    kids = hud["children"]
    strip = ui("Top Strip", [rect((0, 1), (1, 1), (0.5, 1), (0, 0), (0, TOP_STRIP)),
                              image(None, STRIP_INK[_band(n)] + "66")])
    kids.insert(0, strip)
    _set_rect(_child(hud, "Coin Icon"), at((0, 1), (0, 1), (22, -16), (72, 72)))
    score = _child(hud, "Score")
    _set_rect(score, at((0, 1), (0, 1), (104, -4), (300, 96)))
    _component(score, "Text")["fontSize"] = 64
    level = _child(hud, "Level")
    _set_rect(level, at((0.5, 1), (0.5, 1), (-30, -22), (260, 60)))
    _component(level, "Text")["fontSize"] = 40
    distance = _child(hud, "Distance")
    _set_rect(distance, at((1, 1), (1, 1), (-128, -16), (280, 72)))
    _component(distance, "Text")["fontSize"] = 44
    kids.append(ui("Pause", [at((1, 1), (1, 1), (-10, -6), (92, 92)),
                              image("sprites/ui/button_round.svg", "#FFFFFFD8", raycast=True),
                              click("Pause", "LevelPause", "pauseGame")],
                    [ui("Icon", [at((0.5, 0.5), (0.5, 0.5), (0, 0), (58, 58)),
                                  image("sprites/ui/icons/icon_pause.svg", "#1B2A6B")])]))

    # The progress bar lies along the bottom edge, filling toward the finish badge at its right.
    progress = _child(hud, "Progress")
    _set_rect(progress, rect((0, 0), (1, 0), (0.5, 0), (-24, 22), (-148, 30)))
    _component(progress, "Slider")["direction"] = "LeftToRight"
    # The vertical gauge's nine-slice would smear lying down: the power-up bars' track instead.
    _component(progress, "Image")["sprite"] = "sprites/ui/progress_bg.svg"
    _component(_child(progress, "Fill"), "Image")["sprite"] = "sprites/ui/progress_fill.svg"
    _set_rect(_child(progress, "Fill"), rect((0, 0), (1, 1), (0.5, 0.5), (0, 0), (-10, -10)))
    _set_rect(_child(progress, "Goal"), at((1, 0.5), (0.5, 0.5), (34, 0), (68, 68)))
    _set_rect(_child(progress, "Marker"), at((1, 0.5), (0.5, 0.5), (0, 0), (64, 64)))
    # The power-up bars sit side by side just above it, shown only while they run.
    for i, name in enumerate(("MagnetBar", "LightningBar", "ShieldBar")):
        bar = _child(hud, name)
        _set_rect(bar, at((0.5, 0), (0.5, 0), (-300 + 330 * i, 70), (230, 34)))
        _set_rect(_child(bar, "Icon"), at((0, 0.5), (1, 0.5), (-6, 0), (60, 60)))

    # The level title stands clear above the tutorial's text (which sits around the middle).
    _set_rect(_child(canvas, "LevelTitle"), at((0.5, 0.5), (0.5, 0.5), (0, 560), (1000, 200)))


# ---------------------------------------------------------------------------------------------
# The pause panel and what drives it.

def _button(name, label, sprite, color, method, y, icon):
    return ui(name, [at((0.5, 0.5), (0.5, 0.5), (0, y), (560, 150)), image(sprite, color, raycast=True),
                      click("Pause", "LevelPause", method)],
               [ui("Label", [rect((0, 0), (1, 1), (0.5, 0.5), (40, 4), (0, 0)), text(label, 56)]),
                ui("Icon", [at((0, 0.5), (0, 0.5), (46, 6), (80, 80)),
                             image("sprites/ui/icons/%s.svg" % icon)])])


def _switch(name, x, on_icon, off_icon, method):
    path = "Canvas/PausePanel/%s" % name
    return ui(name, [at((0.5, 0.5), (0.5, 0.5), (x, -400), (150, 150)),
                      image("sprites/ui/button_round.svg", "#7FD0FF", raycast=True),
                      click("Canvas/PausePanel", "SettingsPanel", method)],
               [ui("Icon", [at((0.5, 0.5), (0.5, 0.5), (0, 2), (90, 90)),
                             image("sprites/ui/icons/" + on_icon, "#1B2A6B")]),
                ui("Off", [stretch(), image("sprites/ui/button_round.svg", "#B8BCD8")],
                    [ui("Icon", [at((0.5, 0.5), (0.5, 0.5), (0, 2), (90, 90)),
                                  image("sprites/ui/icons/" + off_icon, "#1B2A6B")])], active=False),
                ui("State", [at((0.5, 0), (0.5, 1), (0, -8), (200, 56)), text("On", 38, "#C9D2FF")])]), path


def pause_panel():
    music, music_path = _switch("Music", -110, "icon_music_on.svg", "icon_music_off.svg", "toggleMusic")
    sound, sound_path = _switch("Sound", 110, "icon_sound_on.svg", "icon_sound_off.svg", "toggleSound")
    settings = {"type": "SettingsPanel",
                "musicStateText": music_path + "/State", "soundStateText": sound_path + "/State",
                "musicOffMark": music_path + "/Off", "soundOffMark": sound_path + "/Off"}
    return ui("PausePanel", [stretch(), image(None, "#0B1233C0", raycast=True), settings], [
        ui("Panel", [at((0.5, 0.5), (0.5, 0.5), (0, -20), (900, 1240)), image("sprites/ui/panel_dark.svg")]),
        ui("Title", [at((0.5, 0.5), (0.5, 0.5), (0, 460), (820, 140)), text("Paused", 100)]),
        _button("Resume", "Resume", "sprites/ui/button_green.svg", None, "resumeGame", 260, "icon_play"),
        _button("Restart", "Restart", "sprites/ui/button.svg", "#7FD0FF", "restartLevel", 70, "icon_retry"),
        _button("Menu", "Menu", "sprites/ui/button.svg", "#B9A7FF", "backToMenu", -120, icon="icon_home"),
        music, sound,
    ], active=False)


def add_pause(doc):
    objects = doc["objects"]
    canvas = _find(objects, "Canvas")
    kids = canvas["children"]
    # Above the run's screens, under the level title, the loading screen and the fader.
    where = next(i for i, k in enumerate(kids) if k["name"] == "LevelTitle")
    kids.insert(where, pause_panel())
    where = next(i for i, o in enumerate(objects) if o.get("name") == "Canvas")
    objects.insert(where, {"name": "Pause", "components": [
        {"type": "LevelPause", "pausePanel": "Canvas/PausePanel", "pauseButton": "Canvas/HUD/Pause"},
        {"type": "LevelBackKey", "pause": "Pause"}]})


def mark_main_buttons(doc):
    """Space, Enter and a pad's A press a screen's main button (see engine/ui/Button.h)."""
    canvas = _find(doc["objects"], "Canvas")
    for path in (("PausePanel", "Resume"), ("DefeatScreen", "Retry")):
        obj = canvas
        for name in path:
            obj = _child(obj, name)
        _component(obj, "Button")["main"] = True


def finish_level_scene(doc):
    n = int(doc["name"].split()[-1])
    fit_to_column(doc)
    place_hud(doc, n)
    add_pause(doc)
    mark_main_buttons(doc)
    return doc
