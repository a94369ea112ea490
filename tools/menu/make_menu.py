#!/usr/bin/env python3
"""Writes the menu scene and its skin page template from the tables below.

    python3 tools/menu/make_menu.py      # rewrites assets/scenes/menu.json and
                                         # assets/templates/menu_skin_page.json
    python3 tools/menu/make_menu.py --check [--assets DIR]
                                         # writes nothing; names each file that differs from
                                         # what the tables make, exit status 1 if any does

The JSON it writes is the shipped data; change the tables or the layout here and run it again
rather than editing the files by hand. The level map gets one button per level of
assets/scenes/build_list.json, fifteen (one band) to a page, so run it again after adding a
level.

Layout units: the main canvas is laid out for a 1080 x 1920 portrait screen and follows the
screen width; the change-ball screen has a canvas of its own that follows the width against a
reference width of 1480, because the catalogue spaces its pages one screen width apart in those
units. Positions are (x, y) offsets of the element's centre from its anchor, y up.
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shared"))
import facts  # noqa: E402  (the facts shared with the levels and the C++)

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
ASSETS = os.path.join(ROOT, "assets")

# Dusk palette.
NAVY = "#1B2A6B"
PURPLE = "#4B2C7A"
SKY = "#5ED1FF"
SKY_EDGE = "#2E8FD6"
COIN = "#FFD23F"
HAZARD = "#FF4D6D"
GREEN = "#5DD65D"
PERIWINKLE = "#9AA7FF"
LOCKED = "#7A7FA8"
WHITE = "#FFFFFF"
SOFT_WHITE = "#E4E9FF"
INK = "#1B2A6B"
DIM = "#0B1233C8"

UI = "sprites/ui/"
ICON = "sprites/ui/icons/"
BUTTON_BORDER = [48, 48, 48, 48]
PANEL_BORDER = [64, 64, 64, 64]


# The skin catalogue and the sound table are shared with the levels and the C++:
# tools/shared/facts.json.
SKINS = facts.SKINS

# Upgrades: label, icon, price arrays (reasoning in game/workshop/ECONOMY.md), field prefix.
UPGRADES = [
    ("Steering", "sprites/ui/icons/icon_speed.svg", [100, 250, 500, 900], "speed", "buySpeed"),
    ("Magnet time", "sprites/pickups/magnet.svg", [60, 150, 300, 600], "magnet",
     "buyMagnetDuration"),
    ("Dash time", "sprites/pickups/lightning.svg", [80, 200, 400, 750], "dash",
     "buyDashDuration"),
    ("Shield time", "sprites/pickups/shield.svg", [80, 200, 400, 750], "shield",
     "buyShieldDuration"),
]

CONTROLLERS = "Menu Controllers"


# ---------------------------------------------------------------------------------------------
# Building blocks


def rect(pos=(0, 0), size=(100, 100), anchor=(0.5, 0.5), pivot=(0.5, 0.5), stretch=None):
    r = {"type": "RectTransform"}
    if stretch is not None:
        r["anchorMin"], r["anchorMax"] = stretch
        r["sizeDelta"] = list(size)
    else:
        r["anchorMin"] = list(anchor)
        r["anchorMax"] = list(anchor)
        r["sizeDelta"] = list(size)
    if tuple(pivot) != (0.5, 0.5):
        r["pivot"] = list(pivot)
    r["anchoredPosition"] = list(pos)
    return r


FULL = ((0, 0), (1, 1))


def node(name, components, children=None, active=True):
    o = {"name": name}
    if not active:
        o["active"] = False
    o["components"] = components
    if children:
        o["children"] = children
    return o


def image(sprite=None, color=WHITE, border=None, raycast=None, aspect=False, **extra):
    c = {"type": "Image"}
    if sprite is not None:
        c["sprite"] = {"path": sprite, "border": border} if border else sprite
    else:
        c["sprite"] = None
    if color != WHITE:
        c["color"] = color
    if raycast is not None:
        c["raycastTarget"] = raycast
    if aspect:
        c["preserveAspect"] = True
    c.update(extra)
    return c


def text(value, size, color=WHITE, align="MiddleCenter", bold=False, wrap=False):
    c = {"type": "Text", "text": value, "fontSize": size, "alignment": align}
    if color != WHITE:
        c["color"] = color
    if bold:
        c["bold"] = True
    if wrap:
        c["wrap"] = True
    return c


def label(name, value, pos, size, font, color=WHITE, anchor=(0.5, 0.5), align="MiddleCenter",
          bold=False, wrap=False, active=True):
    return node(name, [rect(pos, size, anchor), text(value, font, color, align, bold, wrap)],
                active=active)


def bind(target, component, method, arg=None):
    b = {"target": target, "component": component, "method": method}
    if arg is not None:
        b["arg"] = arg
    return b


def button(name, pos, size, sprite, color, bindings, anchor=(0.5, 0.5), border=None,
           children=None, active=True, extra=None, main=False):
    # main: the screen's main button, which Space, Enter or a pad's A press.
    b = {"type": "Button", "onClick": bindings}
    if main:
        b["main"] = True
    comps = [rect(pos, size, anchor), image(sprite, color, border), b]
    if extra:
        comps += extra
    return node(name, comps, children, active)


def text_button(name, pos, size, caption, font, bindings, sprite="button.svg", color=WHITE,
                ink=INK, anchor=(0.5, 0.5), children=None, active=True, extra=None, main=False):
    # The face sits above the lip, so the caption is lifted a little.
    lift = size[1] * 0.04
    kids = [label("Caption", caption, (0, lift), (size[0] - 40, size[1] - 20), font, ink,
                  bold=True)]
    if children:
        kids += children
    return button(name, pos, size, UI + sprite, color, bindings, anchor, BUTTON_BORDER, kids,
                  active, extra, main)


def round_button(name, pos, size, icon, bindings, color=SKY, ink=NAVY, anchor=(0.5, 0.5),
                 caption=None, font=40, children=None):
    k = size / 160.0
    kids = [node("Icon", [rect((0, 2 * k), (96 * k, 96 * k)), image(ICON + icon, ink,
                                                                       raycast=False)])]
    if children:
        kids += children
    if caption:
        kids.append(label("Caption", caption, (0, -size * 0.5 - font * 0.9),
                          (size * 2.2, font * 1.4), font, WHITE, bold=True))
    return button(name, pos, (size, size), UI + "button_round.svg", color, bindings, anchor,
                  None, kids)


def screen(name, children, active=False, components=None):
    return node(name, [rect((0, 0), (0, 0), stretch=FULL)] + (components or []), children,
                active)


def dim_backdrop():
    # Catches every press, so nothing behind a question can be pressed.
    return node("Dim", [rect((0, 0), (0, 0), stretch=FULL), image(None, DIM)])


def card(name, pos, size, dark=False, anchor=(0.5, 0.5), children=None, color=WHITE):
    sprite = UI + ("panel_dark.svg" if dark else "panel.svg")
    return node(name, [rect(pos, size, anchor), image(sprite, color, PANEL_BORDER)], children)


def ctl(method, arg=None):
    return [bind(CONTROLLERS, "MainScreenController", method, arg)]


def shop(method):
    return [bind(CONTROLLERS, "WorkshopController", method)]


def coin_counter(name, pos, anchor, icon_size, font, extra=None):
    # Coin icon and the number to its right; the number is what the workshop keeps current.
    return node(name, [rect(pos, (icon_size * 4.2, icon_size * 1.2), anchor)] + (extra or []), [
        node("Icon", [rect((-icon_size * 1.5, 0), (icon_size, icon_size)),
                      image(ICON + "icon_coin.svg", raycast=False)]),
        node("Amount", [rect((icon_size * 0.55, 0), (icon_size * 3.0, icon_size * 1.2)),
                        text("0", font, COIN, "MiddleLeft", bold=True)]),
    ])


TOP = (0.5, 1)
# Corners are those of the portrait column (the reference width, centred), not of the window:
# on a landscape window the canvas is wider than its layout, and the back button and the coins
# stay beside the title instead of drifting to the window's edges.
MAIN_HALF = 540
BALL_HALF = 740


def column_left(x, y, half=MAIN_HALF):
    return (x - half, y)


def column_right(x, y, half=MAIN_HALF):
    return (half + x, y)
BOTTOM = (0.5, 0)


# ---------------------------------------------------------------------------------------------
# Screens on the main canvas (1080 x 1920)


def main_menu():
    # Laid out around the screen's middle, so taller screens keep it balanced.
    def mid(y_from_top):
        return 960 + y_from_top

    round_y = mid(-1370)
    c = (0.5, 0.5)
    return screen("Main Menu", [
        node("Logo", [rect((0, mid(-440)), (640, 619), c),
                      image(UI + "logo.svg", raycast=False, aspect=True)]),
        button("Play", (0, mid(-960)), (340, 340), UI + "button_play.svg", WHITE,
               ctl("play_btn_click"), c, main=True),
        label("Play Caption", "PLAY", (0, mid(-1175)), (500, 90), 64, WHITE, c, bold=True),
        round_button("Level Map", (-280, round_y), 180, "icon_map.svg", ctl("level_btn_click"),
                     anchor=c, caption="Levels"),
        round_button("Workshop", (0, round_y), 180, "icon_workshop.svg",
                     ctl("workshop_btn_click"), anchor=c, caption="Workshop"),
        round_button("Settings", (280, round_y), 180, "icon_settings.svg",
                     ctl("settings_btn_click"), anchor=c, caption="Settings"),
        coin_counter("Coins", column_right(-150, -110), TOP, 60, 50,
                     [{"type": "CoinBalance", "amount": "Canvas/Main Menu/Coins/Amount"}]),
        text_button("Reset", (0, 130), (420, 116), "Reset progress", 38,
                    ctl("reset_btn_click"), color=PERIWINKLE, anchor=BOTTOM),
        text_button("Cheat", (0, 270), (420, 116), "Dev: coins + levels", 34, ctl("cheat"),
                    color=COIN, anchor=BOTTOM),
    ], active=True)


def upgrade_row(index, name, icon, prefix, method):
    y = -770 - index * 250
    segs = []
    for s in range(5):
        sprite = "level_segment_filled.svg" if s == 0 else "level_segment_empty.svg"
        segs.append(node("Segment %d" % (s + 1),
                         [rect((-225 + s * 100, -38), (90, 36)),
                          image(UI + sprite, raycast=False)]))
    return card(name, (0, y), (980, 210), dark=True, anchor=TOP, children=[
        node("Icon", [rect((-392, 0), (120, 120)), image(icon, raycast=False, aspect=True)]),
        label("Name", name, (-90, 40), (400, 70), 50, WHITE, align="MiddleLeft", bold=True),
        node("Level Bar", [rect((0, 0), (0, 0), stretch=FULL)], segs),
        # Under the price tag: shows once the tag is hidden at the last level.
        label("Max", "MAX", (215, 40), (180, 64), 44, GREEN, bold=True),
        node("Price Tag", [rect((215, 40), (190, 68)), image(UI + "button.svg", NAVY,
                                                             BUTTON_BORDER, raycast=False)], [
            node("Coin", [rect((-60, 3), (46, 46)), image(ICON + "icon_coin.svg",
                                                          raycast=False)]),
            label("Price", "0", (22, 3), (110, 60), 40, COIN, align="MiddleLeft", bold=True),
        ]),
        round_button("Plus", (395, 0), 140, "icon_plus.svg", shop(method), color=GREEN,
                     ink=WHITE),
    ])


def workshop_screen():
    rows = [upgrade_row(i, u[0], u[1], u[3], u[4]) for i, u in enumerate(UPGRADES)]
    return screen("Workshop", [
        round_button("Back", column_left(110, -110), 140, "icon_back.svg",
                     shop("backToMainMenu"), anchor=TOP),
        label("Title", "Workshop", (0, -110), (600, 110), 72, WHITE, TOP, bold=True),
        coin_counter("Coins", column_right(-150, -110), TOP, 60, 50),
        card("Ball Card", (0, -420), (980, 380), dark=True, anchor=TOP, children=[
            node("Ball", [rect((-290, 0), (300, 300)), image(facts.skin_sprite(SKINS[0]),
                                                             raycast=False, aspect=True)]),
            label("Caption", "Your ball", (150, 110), (560, 60), 40, PERIWINKLE),
            label("Ball Name", SKINS[0]["name"], (150, 40), (560, 80), 60, WHITE, bold=True),
            text_button("Change Ball", (150, -90), (440, 140), "Change Ball", 48,
                        shop("changeBallScreen"), sprite="button_green.svg", ink=WHITE,
                        main=True),
        ]),
    ] + rows + [
        not_enough_coins((0, 150), (760, 150), 54, BOTTOM),
    ])


def not_enough_coins(pos, size, font, anchor=(0.5, 0.5)):
    k = size[1] / 150.0
    return node("Not Enough Coins", [rect(pos, size, anchor),
                                     image(UI + "panel_dark.svg", WHITE, PANEL_BORDER)], [
        node("Coin", [rect((-size[0] / 2 + 90 * k, 0), (80 * k, 80 * k)),
                      image(ICON + "icon_coin.svg", raycast=False)]),
        label("Message", "Not enough coins!", (40 * k, 0), (size[0] - 200 * k, 100 * k), font,
              HAZARD, bold=True),
    ], active=False)


# The level map shows one band of fifteen levels a page; the bands' names and colours.
LEVELS_PER_PAGE = 15
MAP_BANDS = [("Dusk", SKY), ("Garden", "#7FD67A"), ("Night", PERIWINKLE)]
REACHED = "#F5A623"


def level_positions(count):
    # A winding path, three nodes to a row, turning at each end, around the screen's middle.
    cols, xs = 3, [-310, 0, 310]
    rows = max(1, math.ceil(count / cols))
    step = 250
    top = 40 + (rows - 1) * step / 2
    out = []
    for i in range(count):
        r, c = divmod(i, cols)
        if r % 2 == 1:
            c = cols - 1 - c
        out.append((xs[c], top - r * step))
    return out


def map_page(index, numbers):
    # A page's own decoration: its band's name and the dotted path between its nodes.
    name, color = MAP_BANDS[index % len(MAP_BANDS)]
    pos = level_positions(len(numbers))
    path = []
    for i in range(len(pos) - 1):
        (x0, y0), (x1, y1) = pos[i], pos[i + 1]
        # Two dots between nodes side by side; one where the path turns down a row, in the
        # short gap between the nodes.
        for k, t in enumerate((0.33, 0.66) if y0 == y1 else (0.5,)):
            path.append(node("Dot %d-%d" % (numbers[i], k + 1), [
                rect((x0 + (x1 - x0) * t, y0 + (y1 - y0) * t), (26, 26)),
                image("sprites/particles/particle_dot.svg", color, raycast=False)]))
    band = "%s  \u00b7  Levels %d-%d" % (name, numbers[0], numbers[-1])
    return screen("Page %d" % (index + 1), [
        label("Band", band, (0, -230), (900, 70), 48, color, TOP, bold=True),
    ] + path, active=index == 0)


def map_node(number, scene_name, x, y, shown):
    base = "Canvas/Level Map/%s" % scene_name
    return node(scene_name, [
        rect((x, y), (200, 200)),
        {"type": "LockLevel", "levelButton": base + "/Button", "level": base + "/Button/Number"},
        {"type": "LevelNodeMark", "level": base + "/Button/Number",
         "reachedMarks": [base + "/Halo", base + "/Button/Reached"], "wonMarks": [base + "/Won"],
         "lockedMarks": [base + "/Locked"], "playButton": base + "/Button"},
    ], [
        # The level to play next: a pulsing gold ring behind a gold face.
        node("Halo", [rect((0, 0), (290, 290)), image(UI + "map_halo.svg", raycast=False),
                      {"type": "Animator", "loop": True, "tracks": [
                          {"property": "alpha", "keys": [[0, 1], [0.6, 0.35], [1.2, 1]]}]}],
             active=False),
        # Drawn where the button is hidden: a grey node with its number and a padlock; a tap
        # says what opens it.
        button("Locked", (0, 0), (200, 200), UI + "map_node.svg", LOCKED,
               [bind("Canvas/Level Map", "LevelMapPager", "lockedLevelTapped", number)], children=[
                   label("Number", str(number), (0, 6), (180, 130), 76, "#D9DCF0", bold=True),
                   node("Lock", [rect((60, -60), (84, 84)), image(UI + "lock_badge.svg",
                                                                  raycast=False)]),
               ]),
        button("Button", (0, 0), (200, 200), UI + "map_node.svg", GREEN,
               ctl("goToLevel", number), children=[
                   node("Reached", [rect((0, 0), (200, 200)), image(UI + "map_node.svg", REACHED,
                                                                    raycast=False)],
                        active=False),
                   label("Number", str(number), (0, 6), (180, 130), 80, WHITE, bold=True),
               ]),
        node("Won", [rect((62, -62), (72, 72)), image(UI + "badge_check.svg", raycast=False)],
             active=False),
    ], active=shown)


def level_map(levels):
    pages, nodes = [], []
    chunks = [levels[i:i + LEVELS_PER_PAGE] for i in range(0, len(levels), LEVELS_PER_PAGE)]
    for p, chunk in enumerate(chunks):
        pages.append(map_page(p, [number for number, _ in chunk]))
        for (number, scene_name), (x, y) in zip(chunk, level_positions(len(chunk))):
            nodes.append(map_node(number, scene_name, x, y, p == 0))
    dots = []
    for p in range(len(chunks)):
        x = (p - (len(chunks) - 1) / 2) * 64
        dots.append(node("Dot %d" % (p + 1), [rect((x, 230), (30, 30), BOTTOM),
                                              image("sprites/particles/particle_dot.svg",
                                                    "#FFFFFF55", raycast=False)], [
            node("On", [rect((0, 0), (30, 30)), image("sprites/particles/particle_dot.svg",
                                                      raycast=False)], active=p == 0)]))
    m = "Canvas/Level Map/"
    pager = {"type": "LevelMapPager", "levelsPerPage": LEVELS_PER_PAGE,
             "levelNodes": [m + name for _, name in levels],
             "pages": [m + "Page %d" % (p + 1) for p in range(len(chunks))],
             "pageDots": [m + "Dot %d/On" % (p + 1) for p in range(len(chunks))],
             "previousButton": m + "Previous", "nextButton": m + "Next",
             "hintText": m + "Hint", "allLevelsWonHint": "Every level won. Well played!"}
    pager_bind = lambda method: [bind(m[:-1], "LevelMapPager", method)]
    return screen("Level Map", [
        round_button("Back", column_left(110, -110), 140, "icon_back.svg",
                     shop("backToMainMenu"), anchor=TOP),
        label("Title", "Levels", (0, -110), (600, 110), 80, WHITE, TOP, bold=True),
    ] + pages + nodes + dots + [
        round_button("Previous", (-330, 230), 140, "icon_back.svg", pager_bind("previousPage"),
                     color=PERIWINKLE, anchor=BOTTOM),
        round_button("Next", (330, 230), 140, "icon_next.svg", pager_bind("nextPage"),
                     color=PERIWINKLE, anchor=BOTTOM),
        label("Hint", "Win a level to open the next one", (0, 90), (960, 70), 40, PERIWINKLE,
              BOTTOM),
    ], components=[pager])


def question(name, title, body, yes, yes_caption, no, no_caption, yes_color):
    return screen(name, [
        dim_backdrop(),
        card("Card", (0, 40), (860, 640), children=[
            label("Title", title, (0, 190), (760, 100), 64, INK, bold=True),
            label("Body", body, (0, 40), (720, 180), 42, "#4A5580", wrap=True),
            # The safe answer is the one a key gives.
            text_button("No", (-185, -190), (330, 140), no_caption, 48, ctl(no),
                        sprite="button_green.svg", ink=WHITE, main=True),
            text_button("Yes", (185, -190), (330, 140), yes_caption, 48, ctl(yes),
                        color=yes_color, ink=WHITE),
        ]),
    ])


def switch_row(name, y, caption, on_icon, off_icon, method):
    base = "Canvas/Settings/Card/%s" % name
    return node(name, [rect((0, y), (700, 170))], [
        label("Caption", caption, (-120, 0), (360, 90), 56, INK, align="MiddleLeft", bold=True),
        button("Switch", (220, 0), (170, 170), UI + "button_round.svg", SKY,
               [bind("Canvas/Settings", "SettingsPanel", method)], children=[
                   node("Icon", [rect((0, 2), (100, 100)), image(ICON + on_icon, NAVY,
                                                                 raycast=False)]),
                   # Covers the switch while it is off.
                   node("Off", [rect((0, 0), (170, 170)), image(UI + "button_round.svg",
                                                                "#B8BCD8")], [
                       node("Icon", [rect((0, 2), (100, 100)),
                                     image(ICON + off_icon, WHITE, raycast=False)]),
                   ]),
               ]),
        label("State", "On", (-120, -62), (360, 50), 36, "#4A5580", align="MiddleLeft"),
    ]), base


def settings_panel():
    music, music_path = switch_row("Music", 120, "Music", "icon_music_on.svg",
                                   "icon_music_off.svg", "toggleMusic")
    sound, sound_path = switch_row("Sound", -90, "Sound", "icon_sound_on.svg",
                                   "icon_sound_off.svg", "toggleSound")
    panel = {"type": "SettingsPanel",
             "musicStateText": music_path + "/State", "soundStateText": sound_path + "/State",
             "musicOffMark": music_path + "/Switch/Off", "soundOffMark": sound_path + "/Switch/Off"}
    return screen("Settings", [
        dim_backdrop(),
        card("Card", (0, 40), (860, 760), children=[
            label("Title", "Settings", (0, 280), (700, 100), 70, INK, bold=True),
            music, sound,
            text_button("Close", (0, -280), (400, 140), "Done", 52, ctl("closeSettings"),
                        sprite="button_green.svg", ink=WHITE, main=True),
        ]),
    ], components=[panel])


# ---------------------------------------------------------------------------------------------
# The change-ball screen: a canvas of its own, 1480 units wide (1480 x 2631 at 9:16)

CHANGE_BALL_HEIGHT = 2631


def change_ball():
    holder = "Change Ball/Pages"
    buy_path = "Change Ball/Buy"
    swiper_bind = lambda method: [bind(holder, "PageSwiper", method)]
    return node("Change Ball", [
        {"type": "Canvas", "sortOrder": 1},
        # 1480 wide at 9:16; a wider window keeps the whole height (see the fit in scene()).
        {"type": "CanvasScaler", "scaleMode": "ScaleWithScreenSize",
         "referenceResolution": [1480, CHANGE_BALL_HEIGHT], "matchWidthOrHeight": 0},
    ], [
        round_button("Back", column_left(150, -150, BALL_HALF), 190, "icon_back.svg",
                     shop("backtoWorkshop"), anchor=TOP),
        label("Title", "Change Ball", (0, -150), (800, 140), 92, WHITE, TOP, bold=True),
        coin_counter("Coins", column_right(-200, -150, BALL_HALF), TOP, 80, 66),
        card("Card", (0, 40), (1260, 1640), dark=True),
        node("Pages", [
            rect((0, 40), (1480, 1640)),
            {"type": "PageSwiper", "percentThreshold": 0.2, "easing": 0.4,
             "SelectBallButton": "Change Ball/Select",
             "BuyUsingCoinButtonObject": buy_path,
             "BuyUsingCoinText": buy_path + "/Price",
             "previousButton": "Change Ball/Previous", "nextButton": "Change Ball/Next"},
        ]),
        round_button("Previous", (-640, 240), 150, "icon_back.svg", swiper_bind("previousPage"),
                     color=PERIWINKLE),
        round_button("Next", (640, 240), 150, "icon_next.svg", swiper_bind("nextPage"),
                     color=PERIWINKLE),
        # Shown when neither button is: the page's skin is the one in use. Both buttons sit
        # on top of it at the same place, so it only shows through when both are hidden.
        node("In Use", [rect((0, -940), (560, 160))], [
            node("Check", [rect((-170, 0), (110, 110)), image(ICON + "icon_check.svg", GREEN,
                                                               raycast=False)]),
            label("Caption", "In use", (50, 0), (320, 140), 80, GREEN, bold=True),
        ]),
        text_button("Select", (0, -940), (600, 200), "Select", 80, shop("selectBall"),
                    sprite="button_green.svg", ink=WHITE, main=True),
        button("Buy", (0, -940), (600, 200), UI + "button.svg", COIN,
               [bind(buy_path, "BuyUsingCoinButton", "ClickBuy")], border=BUTTON_BORDER,
               children=[
                   node("Coin", [rect((-130, 8), (100, 100)), image(ICON + "icon_coin.svg",
                                                                    raycast=False)]),
                   label("Price", "0", (60, 8), (260, 130), 80, INK, align="MiddleLeft",
                         bold=True),
               ],
               extra=[{"type": "BuyUsingCoinButton", "itemType": "Angry_Ball",
                       "coinText": "Change Ball/Coins/Amount"}],
               active=False, main=True),
        label("Hint", "Swipe to see every ball", (0, 170), (1200, 90), 56, PERIWINKLE, BOTTOM),
        not_enough_coins((0, -660), (1000, 190), 72),
    ], active=False)


def skin_page():
    # One page of the catalogue. The workshop fills the first text with the name, the first
    # image with the picture, the second text with the ability and the third with the
    # description, so their order here matters. The last, clear image lets a swipe start
    # anywhere on the page.
    return {"object": node("Skin Page", [rect((0, 0), (1480, 1640))], [
        label("Name", "Ball", (0, 640), (1100, 150), 110, WHITE, bold=True),
        node("Picture", [rect((0, 170), (720, 720)), image(facts.skin_sprite(SKINS[0]),
                                                           raycast=False, aspect=True)]),
        label("Ability", "Ability", (0, -300), (1100, 110), 70, COIN, bold=True),
        label("Description", "", (0, -520), (1000, 300), 58, SOFT_WHITE, wrap=True),
        node("Hit", [rect((0, 0), (1480, 1640)), image(None, "#00000000")]),
    ])}


# ---------------------------------------------------------------------------------------------
# Loading screen and fader (on top of everything)


def overlay():
    return node("Overlay", [
        {"type": "Canvas", "sortOrder": 10},
        {"type": "CanvasScaler", "scaleMode": "ScaleWithScreenSize",
         "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0},
        {"type": "CanvasFit", "scaler": "Overlay"},
    ], [
        screen("Loading", [
            node("Backdrop", [rect((0, 0), (0, 0), stretch=FULL),
                              image("sprites/world/bg_menu.svg")]),
            node("Emblem", [rect((0, 160), (300, 300)), image(UI + "logo_emblem.svg",
                                                              raycast=False)]),
            node("Bar", [rect((0, -120), (700, 56)),
                         image(UI + "progress_bg.svg", WHITE, [24, 24, 24, 24], raycast=False),
                         {"type": "Slider", "value": 0,
                          "fillRect": "Overlay/Loading/Bar/Fill Area/Fill"}], [
                node("Fill Area", [rect((0, 0), (-14, -14), stretch=FULL)], [
                    node("Fill", [rect((0, 0), (0, 0), stretch=FULL),
                                  image(UI + "progress_fill.svg", COIN, [18, 18, 18, 18],
                                        raycast=False)]),
                ]),
            ]),
            label("Percent", "Loading (0%)", (0, -230), (700, 90), 56, WHITE, bold=True),
        ]),
        node("Fader", [rect((0, 0), (0, 0), stretch=FULL),
                       {"type": "SceneFader", "img": "Overlay/Fader/Black",
                        "curve": [[0, 0], [1, 1]], "mainScreenController": CONTROLLERS,
                        "gameControl": None}], [
            node("Black", [rect((0, 0), (0, 0), stretch=FULL), image(None, "#000000")]),
        ]),
    ])


# ---------------------------------------------------------------------------------------------
# The scene


skin_record = facts.skin_record


def controllers():
    w = "Canvas/Workshop/"
    ws = {
        "type": "WorkshopController",
        "coinText": w + "Coins/Amount",
        "notEnoughCoinText": w + "Not Enough Coins",
        "changeBallNotEnoughCoinText": "Change Ball/Not Enough Coins",
        "workshop": "Canvas/Workshop", "mainMenu": "Canvas/Main Menu",
        "changeBall": "Change Ball", "level": "Canvas/Level Map",
        "background": "Backdrop", "mainMenuBackground": "sprites/world/bg_menu.svg",
        "ChangeBallCoinText": "Change Ball/Coins/Amount",
        "player": w + "Ball Card/Ball", "playerBallName": w + "Ball Card/Ball Name",
        "BarLevel2": UI + "level_segment_filled.svg", "BarLevel3": UI + "level_segment_filled.svg",
        "BarLevel4": UI + "level_segment_filled.svg", "BarLevel5": UI + "level_segment_filled.svg",
        "ballSkins": [skin_record(s) for s in SKINS],
        "ballSkinPanel": "templates/menu_skin_page.json",
        "PanelHolder": "Change Ball/Pages", "pageSwiper": "Change Ball/Pages",
        "buyUsingCoinButton": "Change Ball/Buy",
    }
    for label_, _icon, prices, prefix, _method in UPGRADES:
        row = w + label_
        ws[prefix + "PriceText"] = row + "/Price Tag/Price"
        ws[prefix + "PlusButton"] = row + "/Plus"
        ws[prefix + "Price"] = prices
        ws[prefix + "LevelBar"] = [row + "/Level Bar/Segment %d" % s for s in range(1, 6)]
        ws[prefix + "PlusBar"] = row + "/Price Tag"
    ms = {
        "type": "MainScreenController",
        "mainMenu": "Canvas/Main Menu", "workshop": "Canvas/Workshop",
        "level": "Canvas/Level Map", "background": "Backdrop",
        "workshopBackground": "sprites/world/bg_dusk.svg",
        "loadingScreen": "Overlay/Loading", "progressBar": "Overlay/Loading/Bar",
        "percentLoaded": "Overlay/Loading/Percent",
        "playerBallName": w + "Ball Card/Ball Name", "player": w + "Ball Card/Ball",
        "sceneFader": "Overlay/Fader",
        "resetConfirmPanel": "Canvas/Reset Confirm", "quitConfirmPanel": "Canvas/Quit Confirm",
        "settingsPanel": "Canvas/Settings", "cheatButton": "Canvas/Main Menu/Cheat",
    }
    return node(CONTROLLERS, [ms, ws])


def audio_manager():
    return node("Audio Manager", [{"type": "AudioManager", "sounds": facts.sound_table()}])


def build_levels():
    with open(os.path.join(ASSETS, "scenes", "build_list.json")) as f:
        entries = json.load(f)
    levels = sorted((e["index"], e["name"]) for e in entries if e["index"] >= 1)
    return levels


def scene():
    levels = build_levels()
    return {
        "name": "Menu",
        "comment": "Written by tools/menu/make_menu.py; edit the script, not this file.",
        "objects": [
            node("Main Camera", [{"type": "Camera", "orthographicSize": 5,
                                  "backgroundColor": NAVY}]) | {"tag": "MainCamera",
                                                                 "position": [0, 0, -10]},
            node("Backdrop", [{"type": "SpriteRenderer", "sprite": "sprites/world/bg_menu.svg",
                               "sortingLayer": "Background"}]),
            audio_manager(),
            node("Chosen Ball", [{"type": "ChosenBall",
                                  "ballSkin": skin_record(SKINS[0])}]),
            controllers(),
            node("Canvas", [
                {"type": "Canvas", "sortOrder": 0},
                {"type": "CanvasScaler", "scaleMode": "ScaleWithScreenSize",
                 "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0},
                # Follows the width on portrait screens; wider windows keep the whole height.
                {"type": "CanvasFit", "scaler": "Canvas"},
            ], [
                main_menu(), workshop_screen(), level_map(levels), settings_panel(),
                question("Reset Confirm", "Reset progress?",
                         "Coins, levels, upgrades and bought balls will all be lost.",
                         "resetConfirmYes", "Reset", "resetConfirmNo", "Keep", HAZARD),
                question("Quit Confirm", "Leave the shaft?", "Your progress is saved.",
                         "quitConfirmYes", "Quit", "quitConfirmNo", "Stay", HAZARD),
            ]),
            change_ball(),
            # Keeps the change-ball canvas whole on any window, also while it is hidden, so
            # its pages are spaced for the right scale before it first shows.
            node("Change Ball Fit", [{"type": "CanvasFit", "scaler": "Change Ball"}]),
            overlay(),
        ],
    }


def text_of(data):
    return json.dumps(data, indent=1) + "\n"


def main(argv):
    global ASSETS
    args = argv[1:]
    checking = "--check" in args
    if checking:
        args.remove("--check")
    if len(args) == 2 and args[0] == "--assets":
        ASSETS = os.path.abspath(args[1])
    elif args:
        print("usage: make_menu.py [--check] [--assets DIR]", file=sys.stderr)
        return 2
    files = {os.path.join("scenes", "menu.json"): text_of(scene()),
             os.path.join("templates", "menu_skin_page.json"): text_of(skin_page())}
    if checking:
        # A hand edit of a generated file would be lost on the next run: say so instead.
        differ = []
        for rel, text in files.items():
            path = os.path.join(ASSETS, rel)
            old = open(path).read() if os.path.exists(path) else None
            if old != text:
                differ.append(rel)
                print("make_menu: %s %s" % (rel, "is missing" if old is None else "differs from the tables"))
        if differ:
            print("make_menu: %d of %d files differ; edit tools/menu/make_menu.py (or "
                  "tools/shared/facts.json) and run it again" % (len(differ), len(files)))
            return 1
        print("make_menu: %d files match the tables" % len(files))
        return 0
    for rel, text in files.items():
        with open(os.path.join(ASSETS, rel), "w") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
