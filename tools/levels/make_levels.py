#!/usr/bin/env python3
"""Writes the 45 level scenes, their object templates and the build list from the tables below.

    python3 tools/levels/make_levels.py            # rewrites assets/scenes/level_NN.json,
                                                   # assets/scenes/build_list.json and the
                                                   # level templates in assets/templates/
    python3 tools/levels/make_levels.py --check    # exit 1, naming each file, if a shipped
                                                   # file differs from what the tables make
    --assets DIR                                   # work on another asset folder (tests)
    python3 tools/levels/make_levels.py --curve    # the levels' key numbers as a Markdown
                                                   # table (assets/scenes/LEVELS.md)

The JSON it writes is the shipped data; edit the tables here and run it again rather than
editing the files by hand. Every level is one row of TABLE, laid out by place_level(). assets/scenes/LEVELS.md explains the layout rules
and the difficulty curve.
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import level_screen  # noqa: E402  (the play column, HUD place and pause panel of every level)
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shared"))
import facts  # noqa: E402  (the facts shared with the menu and the C++: sounds, skins, bands)
from scene_parts import click, image, rect, stretch, text, ui  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
ASSETS = os.path.join(ROOT, "assets")

# Shaft geometry (world units).
POOL_NEVER = 100000.0   # the pool's recycling distance: hours of scrolling, longer than any run
SLAB_H = 0.4
LID_BOTTOM = 0.35       # the ceiling's lid: its underside above the spike row's middle
LID_H = 1.5             # and its height, well over a slab's (see the ceiling below)
SLAB_LEN = 5.0          # each side of a platform; long enough to reach a wall from any gap
BALL_R = 0.25
BALL_START = (1.9, -2.4)  # over the first platform's right-hand slab whatever its x
COIN_LAYER = 9

COIN = "#FFD23F"
HAZARD = "#FF4D6D"
ICE = "#BFF3FF"
MAGNET = "#FF5A4E"
LIGHTNING = "#FFE14D"
SHIELD = "#3EE6C1"

# ---------------------------------------------------------------------------------------------
# Bands. Each band of fifteen levels has its own sky, platform look and title colour; the run
# controller picks the music and the title colour by the same level ranges (1-15, 16-30, 31-45),
# so the scene data only has to match the look.

BANDS = {
    "dusk": {"sky": "#1B2A6B", "platform": "#5ED1FF", "edge": "#2E8FD6",
             "title": "#FFFFFF", "loading": "#1B2A6B", "prefix": ""},
    "garden": {"sky": "#7FD67A", "platform": "#8B5A2B", "edge": "#5DBB63",
               "title": "#000000", "loading": "#2F6B3A", "prefix": "garden_"},
    "night": {"sky": "#0B1233", "platform": "#9AA7FF", "edge": "#5A66C8",
              "title": "#FFFFFF", "loading": "#0B1233", "prefix": "night_"},
}


def band_of(n):
    return facts.band_of(n)["name"]


# ---------------------------------------------------------------------------------------------
# Levels. Every level is one row of TABLE, laid out by place_level() from the row's seed. The
# shaft is a stack of platforms placed in the scene, all rising with the world once the ball has
# dropped; the ball goes down by dropping through their gaps. See LEVELS.md for why.
#
# Columns (the curve):
#   n       level number (scene index)
#   scroll  scroll speed, units/s: how fast the world carries a resting ball up to the ceiling
#   space   vertical distance between two platforms (a hazard's stretch gets HAZARD_ROOM more,
#           a diagonal spike ball's TALL_ROOM in all)
#   gap     width of every platform's gap (a template per band and gap)
#   shift   largest sideways step of the gap from one platform to the next
#   plats   platforms placed below the first one; the finish lies under the last
#   ice     (min, max) seconds between two ice spikes, or None
#   every   one stretch in this many holds a hazard figure
#   mix     weights of the hazard figures: S spike ledge (a strip from one wall), W saw, D
#           diagonal spike ball, P spike pair (a ledge from each wall with a passage under the
#           gap above), C saw pair (two saws from opposite walls), X spike-ball cross
#   sawv    saw speed (units/s); diagonal balls move at about half of it on each axis
#   power   power-ups in order down the shaft: m magnet, l lightning, s shield
#   new     the figure this level introduces: its first copy comes first, slower, alone
#   seed    placement seed (change it to reshuffle a level without changing its numbers)
#
#  n   scroll space gap  shift plats ice         every mix                    sawv  power    new   seed
TABLE = [
    (1,  1.000, 2.4, 1.60, 1.30, 50, None,        4.00, "S1",                  1.20, "m",     None, 1),
    (2,  1.050, 2.4, 1.50, 1.32, 51, None,        4.00, "S1 W1",               1.22, "s",     None, 2),
    (3,  1.100, 2.4, 1.45, 1.33, 52, (7.0, 10.2), 3.50, "S2 W1",               1.25, "sl",    None, 3),
    (4,  1.150, 2.4, 1.40, 1.35, 53, (6.9, 10.0), 3.46, "S2 W1 D1",            1.27, "mls",   "D",  4),
    (5,  1.200, 2.4, 1.35, 1.36, 54, (6.8, 9.9),  3.43, "S2 W2 D1",            1.29, "slm",   None, 5),
    (6,  1.214, 2.4, 1.30, 1.38, 55, (6.7, 9.8),  3.40, "S3 W2 D1",            1.31, "sml",   None, 6),
    (7,  1.227, 2.4, 1.30, 1.40, 56, (6.7, 9.7),  3.36, "S3 W2 D1",            1.34, "msl",   None, 7),
    (8,  1.240, 2.4, 1.30, 1.41, 57, (6.6, 9.5),  3.33, "S3 W2 D1",            1.36, "lsm",   None, 8),
    (9,  1.254, 2.4, 1.30, 1.43, 58, (6.5, 9.4),  3.29, "S3 W2 D1",            1.38, "smls",  None, 9),
    (10, 1.268, 2.4, 1.30, 1.44, 59, (6.4, 9.3),  3.25, "S3 W2 D1",            1.41, "mlsm",  None, 210),
    (11, 1.281, 2.4, 1.30, 1.46, 60, (6.3, 9.2),  3.22, "S3 W2 D1",            1.43, "slms",  None, 11),
    (12, 1.294, 2.4, 1.30, 1.48, 62, (6.2, 9.0),  3.19, "S3 W2 D1",            1.45, "mslm",  None, 12),
    (13, 1.308, 2.4, 1.30, 1.49, 63, (6.2, 8.9),  3.15, "S3 W2 D1",            1.48, "lsml",  None, 213),
    (14, 1.321, 2.4, 1.30, 1.51, 64, (6.1, 8.8),  3.12, "S3 W2 D1",            1.50, "smsl",  None, 514),
    (15, 1.335, 2.4, 1.30, 1.52, 65, (6.0, 8.7),  3.08, "S3 W2 D1",            1.52, "msls",  None, 615),
    (16, 1.349, 2.4, 1.25, 1.54, 66, (5.9, 8.5),  3.04, "S2 W2 D1 P2",         1.54, "sml",   "P",  16),
    (17, 1.362, 2.4, 1.25, 1.56, 67, (5.8, 8.4),  3.01, "S2 W2 D1 P2",         1.57, "msl",   None, 317),
    (18, 1.375, 2.4, 1.25, 1.57, 68, (5.7, 8.3),  2.98, "S2 W2 D1 P2",         1.59, "lsm",   None, 118),
    (19, 1.389, 2.4, 1.25, 1.59, 69, (5.6, 8.2),  2.94, "S2 W2 D1 P2 C1",      1.61, "smls",  "C",  19),
    (20, 1.402, 2.4, 1.25, 1.60, 70, (5.6, 8.1),  2.90, "S2 W2 D1 P2 C1",      1.64, "mlsm",  None, 220),
    (21, 1.416, 2.4, 1.25, 1.62, 71, (5.5, 7.9),  2.87, "S2 W2 D1 P2 C1",      1.66, "slms",  None, 21),
    (22, 1.429, 2.4, 1.25, 1.64, 72, (5.4, 7.8),  2.83, "S2 W2 D1 P2 C1",      1.68, "mslm",  None, 22),
    (23, 1.443, 2.4, 1.25, 1.65, 73, (5.3, 7.7),  2.80, "S2 W2 D1 P2 C1",      1.71, "lsml",  None, 23),
    (24, 1.456, 2.4, 1.25, 1.67, 74, (5.2, 7.6),  2.76, "S2 W2 D1 P2 C1",      1.73, "smsl",  None, 224),
    (25, 1.470, 2.4, 1.25, 1.68, 75, (5.1, 7.4),  2.73, "S3 W1 D1 P2 C1",      1.75, "mslss", None, 325),
    (26, 1.483, 2.4, 1.25, 1.70, 76, (5.0, 7.3),  2.69, "S3 W1 D1 P2 C1",      1.77, "smls",  None, 426),
    (27, 1.497, 2.4, 1.25, 1.72, 77, (5.0, 7.2),  2.66, "S3 W1 D1 P2 C1",      1.80, "msls",  None, 227),
    (28, 1.510, 2.4, 1.25, 1.73, 78, (4.9, 7.1),  2.62, "S3 W1 D1 P2 C1",      1.82, "lsms",  None, 928),
    (29, 1.524, 2.4, 1.25, 1.75, 79, (4.8, 6.9),  2.59, "S3 W1 D1 P2 C1",      1.84, "smlss", None, 629),
    (30, 1.538, 2.4, 1.25, 1.76, 80, (4.7, 6.8),  2.55, "S3 W1 D1 P2 C1",      1.87, "mlsms", None, 230),
    (31, 1.551, 2.3, 1.20, 1.78, 82, (4.6, 6.7),  2.52, "S2 W2 D1 P2 C1 X1",   1.89, "slmss", "X",  131),
    (32, 1.565, 2.3, 1.20, 1.80, 83, (4.5, 6.6),  2.48, "S2 W2 D1 P2 C1 X1",   1.91, "mslms", None, 32),
    (33, 1.578, 2.3, 1.20, 1.81, 84, (4.4, 6.5),  2.45, "S2 W2 D1 P2 C1 X1",   1.94, "lsmls", None, 333),
    (34, 1.591, 2.3, 1.20, 1.83, 85, (4.4, 6.3),  2.42, "S3 W1 D2 P2 C1 X1",   1.96, "smsls", None, 634),
    (35, 1.605, 2.3, 1.20, 1.84, 86, (4.3, 6.2),  2.38, "S3 W1 D2 P2 C1 X1",   1.98, "mslss", None, 35),
    (36, 1.619, 2.3, 1.20, 1.86, 87, (4.2, 6.1),  2.34, "S3 W1 D2 P2 C1 X1",   2.00, "smls",  None, 536),
    (37, 1.632, 2.3, 1.20, 1.88, 88, (4.1, 6.0),  2.31, "S3 W1 D2 P2 C1 X1",   2.03, "msls",  None, 437),
    (38, 1.645, 2.3, 1.20, 1.89, 89, (4.0, 5.8),  2.27, "S3 W1 D2 P2 C1 X1",   2.05, "lsms",  None, 238),
    (39, 1.659, 2.3, 1.20, 1.91, 90, (3.9, 5.7),  2.24, "S3 W1 D2 P2 C1 X1",   2.07, "smlss", None, 139),
    (40, 1.672, 2.3, 1.20, 1.92, 91, (3.9, 5.6),  2.21, "S3 W1 D2 P2 C1 X1",   2.10, "mlsms", None, 440),
    (41, 1.686, 2.3, 1.20, 1.94, 92, (3.8, 5.5),  2.17, "S3 W1 D2 P2 C1 X1",   2.12, "slmss", None, 141),
    (42, 1.700, 2.3, 1.20, 1.96, 93, (3.7, 5.3),  2.13, "S3 W1 D2 P2 C1 X1",   2.14, "mslms", None, 342),
    (43, 1.713, 2.3, 1.20, 1.97, 94, (3.6, 5.2),  2.10, "S3 W1 D2 P2 C1 X1",   2.17, "lsmls", None, 243),
    (44, 1.726, 2.3, 1.20, 1.99, 95, (3.5, 5.1),  2.06, "S3 W1 D2 P2 C1 X1",   2.19, "smsls", None, 144),
    (45, 1.740, 2.3, 1.20, 2.00, 96, (3.4, 5.0),  2.03, "S3 W1 D2 P2 C1 X1",   2.21, "mslss", None, 445),
]

# Shaft rules shared by every level.
FIRST_PLATFORM_Y = -3.6   # the pool's entry 0, the platform the ball starts on
SECOND_PLATFORM_Y = -4.8  # the first placed platform shows at the foot of the first screen
GAP_BAND = 1.0            # every gap centre lies within -GAP_BAND..GAP_BAND, so the shaft is
                          # closed at every width from 9:21 (4.29 units) to 9:16 (5.625)
HAZARD_ROOM = 0.5         # extra height of a stretch that holds a ledge or saw figure
TALL_ROOM = 5.5           # height of a stretch a diagonal spike ball sweeps: it turns 3 units
                          # above or below its start at x +-3, beyond the walls, so inside the
                          # shaft it meets a platform only by the walls of the widest shaft
FINISH_BELOW_LAST = 9.3   # the finish platform this far under the last platform: its trigger,
                          # one screen above it less 1.31, lies just under that platform
RUN_OUT = (3.1, 6.2)      # two run-out platforms between the trigger and the finish, this far
RUN_OUT_GAP = 2.4         # under the last platform, their wide gaps under its gap: once the
                          # camera stands still the ball falls through them onto the finish
FINISH_TRIGGER_ABOVE = 8.69
CEILING_Y = 4.4           # the deadly ceiling from level 3 on, at the top of the first screen
GENTLE_CEILING_Y = 14.4   # levels 1-2 give a rider more time
LEDGE_CLEAR = 0.45        # a ledge's tip ends this far short of the gap above it
SPIKE_HALF = 0.95         # half the length of a spike strip
LEDGE_UP = 2.05           # a ledge's height above the platform below it (a ball bouncing on
                          # that platform reaches 1.5)
SAW_UP = 2.2              # a saw's height above the platform below it
INTRO_SLOW = 0.6          # the first copy of a new figure moves at this fraction of the speed
# Moving traps between platforms: off for now. The built-in bot does not yet time its drop past
# a saw or a spike ball crossing the gap's column below it, and every level must be won by it in
# CI, so each moving figure is laid out as the still figure of its row (saw and spike ball as a
# ledge, saw pair and cross as a spike pair). Turn this on once the bot waits on the slab.
MOVING_TRAPS = True
STAND_IN = {"W": "S", "D": "S", "C": "P", "X": "P"}


class Rng:
    """A small linear congruential generator, so a seed lays a level out the same way on any
    Python version."""

    def __init__(self, seed):
        self.state = (seed * 2654435761 + 12345) & 0xFFFFFFFF

    def unit(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 4294967296.0

    def uniform(self, lo, hi):
        return lo + (hi - lo) * self.unit()

    def pick(self, seq):
        return seq[int(self.unit() * len(seq)) % len(seq)]

    def shuffle(self, seq):
        for i in range(len(seq) - 1, 0, -1):
            j = int(self.unit() * (i + 1)) % (i + 1)
            seq[i], seq[j] = seq[j], seq[i]


FIGURES = "SWDPCX"


def parse_mix(mix, count):
    """Turns mix weights into `count` figures: each kind named gets at least one, the rest is
    shared by weight (largest remainder first)."""
    weights = []
    for part in mix.split():
        kind, weight = part[0], int(part[1:])
        if kind not in FIGURES:
            raise ValueError("unknown figure %r in mix %r" % (kind, mix))
        weights.append((kind, weight))
    total = sum(w for _, w in weights)
    count = max(count, len(weights))
    shares = [(k, max(1, int(count * w / total)), count * w / total) for k, w in weights]
    figures = {k: n for k, n, _ in shares}
    left = count - sum(figures.values())
    for k, _, exact in sorted(shares, key=lambda s: -(s[2] - int(s[2]))):
        if left <= 0:
            break
        figures[k] += 1
        left -= 1
    return [k for k, _ in weights for _ in range(figures[k])]


def r2(v):
    return round(v, 2)


def ledge_for(gap_above, gap_below, gap):
    """A spike ledge beside the gap above, on the side away from the gap below, its tip clear of
    the gap's column: a ball that drops and steers on toward the next gap never crosses it; one
    that overshoots meets it. Returns the ledge's centre x."""
    side = 1.0 if gap_above >= gap_below else -1.0
    tip = gap_above + side * (gap / 2 + LEDGE_CLEAR)
    return tip + side * SPIKE_HALF


def place_level(row):
    """Lays out one TABLE row: the platforms down the shaft with their gaps, a hazard figure in
    one stretch of every `every`, a coin column or a power-up in the calm stretches."""
    n, scroll, space, gap, shift, plats, ice, every, mix, sawv, power, new, seed = row
    rng = Rng(seed)
    stretches = plats  # one stretch under each platform above the last
    count = max(1, int(round((stretches - 3) / every)))
    mixed = parse_mix(mix, count)
    # A column that names something the level does not have would be dropped without a word:
    # refuse it instead, so every value in the row shows in the level.
    if new is not None and new not in mixed:
        raise ValueError("level %d: new figure %r is not in its mix %r" % (n, new, mix))
    figures = [STAND_IN.get(f, f) if not MOVING_TRAPS else f for f in mixed]
    rng.shuffle(figures)
    if new and new in figures:
        figures.remove(new)
        figures.insert(0, new)
    # Which stretches hold a figure: evenly spread, never the first two (the player settles in)
    # nor the last two (the run-out to the finish).
    usable = list(range(2, stretches - 2))
    slots = sorted({usable[min(len(usable) - 1, int((k + 0.5) * len(usable) / len(figures)))]
                    for k in range(len(figures))})
    figure_at = dict(zip(slots, figures))

    # Gap centres: each a step of at most `shift` from the one above, inside the band. The
    # first platform's gap is the pool's (random in -0.5..0.4); the first placed one sits to the
    # left so the ball, which starts on the right, lands on it.
    xs = [-0.9]
    for i in range(1, plats):
        step = rng.uniform(0.7 * gap, shift) * (1.0 if rng.unit() < 0.5 else -1.0)
        x = xs[-1] + step
        if abs(x) > GAP_BAND:
            x = xs[-1] - step
        xs.append(r2(max(-GAP_BAND, min(GAP_BAND, x))))
    # The last two line up under the one above them: the run-out drops straight to the finish.
    xs[-1] = xs[-2] = xs[-3]

    ys = [SECOND_PLATFORM_Y]
    for i in range(1, plats):
        kind = figure_at.get(i - 1)
        room = TALL_ROOM if kind in ("D", "X") else space + (HAZARD_ROOM if kind else 0.0)
        ys.append(r2(ys[-1] - room))
    finish = r2(ys[-1] - FINISH_BELOW_LAST)
    run_out = [(xs[-1], r2(ys[-1] - d)) for d in RUN_OUT]

    lv = {"n": n, "scroll": scroll, "space": space, "gap": gap, "shift": shift, "finish": finish,
          "ice": ice, "tutorial": n == 1, "platforms": list(zip(xs, ys)), "runOut": run_out, "coins": [],
          "powerups": [], "spikes": [], "saws": [], "diagonals": [], "every": every,
          "ceiling": GENTLE_CEILING_Y if n <= 2 else CEILING_Y}
    for i, kind in sorted(figure_at.items()):
        (xa, ya), (xb, yb) = lv["platforms"][i], lv["platforms"][i + 1]
        intro = bool(new) and kind == new and i == slots[0]
        speed = sawv * (INTRO_SLOW if intro else 1.0)
        if kind == "S":
            lv["spikes"].append((r2(ledge_for(xa, xb, gap)), r2(yb + LEDGE_UP)))
        elif kind == "P":
            # A ledge on each side; the passage between them spans the way from the gap above
            # to the gap below.
            half = gap / 2 + LEDGE_CLEAR
            lv["spikes"].append((r2(min(xa, xb) - half - SPIKE_HALF), r2(yb + LEDGE_UP)))
            lv["spikes"].append((r2(max(xa, xb) + half + SPIKE_HALF), r2(yb + LEDGE_UP)))
        elif kind == "W":
            lv["saws"].append((r2(yb + SAW_UP), r2(speed * rng.uniform(0.9, 1.1)), r2(rng.uniform(-2.0, 2.0)),
                               rng.unit() < 0.5))
        elif kind == "C":
            s = r2(speed * rng.uniform(0.85, 1.0))
            lv["saws"].append((r2(yb + SAW_UP + 0.3), s, -2.0, True))
            lv["saws"].append((r2(yb + SAW_UP - 0.3), s, 2.0, False))
        elif kind == "D":
            lv["diagonals"].append((r2((ya + yb) / 2), r2(0.5 * speed), r2(rng.uniform(-1.5, 1.5)), rng.unit() < 0.5))
        elif kind == "X":
            x = r2(rng.uniform(-1.0, 1.0))
            lv["diagonals"].append((r2((ya + yb) / 2), r2(0.45 * speed), x, True))
            lv["diagonals"].append((r2((ya + yb) / 2), r2(0.45 * speed), x, False))

    # Calm stretches: a power-up now and then, spread over the level; otherwise a short coin
    # column under the gap above, which a dropping ball collects on its way down.
    calm = [i for i in range(1, plats - 1) if i not in figure_at]
    power_at = {}
    kinds = {"m": "magnet", "l": "lightning", "s": "shield"}
    for k, p in enumerate(power):
        if p not in kinds:
            raise ValueError("level %d: unknown power-up %r in %r" % (n, p, power))
        at = calm[min(len(calm) - 1, int((k + 0.5) * len(calm) / len(power)))] if calm else None
        if at is None or at in power_at:
            raise ValueError("level %d: power-ups %r need a calm stretch each; %d are calm" % (n, power, len(calm)))
        power_at[at] = p
    for i in calm:
        (xa, ya), (xb, yb) = lv["platforms"][i], lv["platforms"][i + 1]
        if i in power_at:
            lv["powerups"].append((kinds[power_at[i]], r2((xa + xb) / 2), r2((ya + yb) / 2)))
        elif i % 2 == 0:
            lv["coins"].append(("column", xa, r2(ya - 0.75), 3))
    return lv


LEVELS = [place_level(row) for row in TABLE]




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


# Every file the tool makes, path under assets/ -> its text. main() writes them or, with
# --check, compares them with the files on disk.
OUTPUT = {}


def write(path, doc):
    OUTPUT[path] = json.dumps(doc, indent=1) + "\n"


def gap_tag(gap):
    return "%03d" % round(gap * 100)


def platform_template(band, gap):
    return "templates/platform_%sgap%s.json" % (BANDS[band]["prefix"], gap_tag(gap))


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
    for band, look in BANDS.items():
        write("templates/fx_ground%s.json" % ("_" + band if look["prefix"] else ""),
              particle("Platform Burst", 14, look["platform"], look["edge"] + "00", shard,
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
    write_feel_templates()
    write("templates/fx_dead.json", particle("Ball Burst", 22, "#FFFFFF", "#FF4D6D00", dot,
                                             speed=(2.0, 5.0), life=(0.5, 1.0), size=(0.28, 0.0), gravity=-6))

    gaps = {(band_of(lv["n"]), lv["gap"]) for lv in LEVELS} | {(band, RUN_OUT_GAP) for band in BANDS}
    for band, gap in sorted(gaps):
        side = gap / 2 + SLAB_LEN / 2
        def slab(name, x):
            return {"name": name, "tag": "Ground", "position": [x, 0], "components": [
                {"type": "BoxCollider", "size": [SLAB_LEN, SLAB_H], "friction": 0.1}],
                "children": [{"name": "Art", "scale": [SLAB_LEN / 4.0, 1],
                              "components": [sprite("sprites/world/platform_%s.svg" % band)]}]}
        write(platform_template(band, gap), {"object": {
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

    write_ice_template()


# ---------------------------------------------------------------------------------------------
# The feel of a run: what the ball's streak of drops shows (see DropStreak). Kept apart from the
# level layout above.

STREAK = "#FFE14D"
INTRODUCES_SHIELD = 2


def write_feel_templates():
    write("templates/fx_streak.json", particle("Streak Burst", 18, STREAK, "#FF8A3D00",
                                               "sprites/particles/particle_spark.svg",
                                               speed=(2.0, 4.2), life=(0.3, 0.6), size=(0.24, 0.04),
                                               gravity=-2.0, spin=360))


def write_ice_template():
    # The spike's own look is cold and sharp with a warm red glow behind it, and a red badge
    # stands at the top edge of the view over its column while it is still above the view
    # (IceWarning): nothing in the backdrops (soft, cold light beams) looks like either.
    write("templates/ice_spike.json", {"object": {
        "name": "Ice Spike",
        "comment": "Falls under its own gravity; the damping holds it to under 2 units/s. Its "
                   "warning badge shows at the top of the view seconds before it comes in.",
        "components": [
            {"type": "Rigidbody", "bodyType": "Dynamic", "gravityScale": 1, "linearDamping": 6,
             "fixedRotation": True},
            {"type": "BoxCollider", "isTrigger": True, "size": [0.2, 1.1]},
            {"type": "IceFalling"},
            {"type": "IceWarning", "marker": "./Warning", "clearOf": "Canvas/HUD/Top Strip",
             "markerScale": 1.0},
            sprite("sprites/hazards/ice_shard.svg", order=6)],
        "children": [
            {"name": "Danger Glow", "position": [0, -0.1], "scale": [0.55, 1.1],
             "components": [sprite("sprites/pickups/glow.svg", "#FF4D6D77", order=5)]},
            {"name": "Warning", "active": False,
             "comment": "Just under the HUD's top strip; drawn behind the ball, which rides there.",
             "components": [sprite("sprites/hazards/ice_warning.svg", order=9)]}]}})


def shield_notice_objects(lv):
    """The level that introduces the shield says what it does and does not do, while the first
    shield runs: an object with ShieldNotice and the notice on the canvas (kept off the top of the
    screen, where the ball rides)."""
    if lv["n"] != INTRODUCES_SHIELD:
        return [], []
    holder = {"name": "Shield Notice", "components": [
        {"type": "ShieldNotice", "notice": "Canvas/ShieldNotice", "seconds": 4.5}]}
    label = ui("ShieldNotice", [rect((0.5, 0.5), None, (0.5, 0.5), (-30, -360), (860, 230)),
                                image("sprites/ui/panel_dark.svg")],
               [ui("Text", [stretch(20), text("Shield: spikes and saws\ncan't hurt you.\n"
                                              "Ice still can!", 46, "#FFFFFF", wrap=True)])],
               active=False)
    return [holder], [label]


def drop_streak_component():
    return {"type": "DropStreak", "label": "Canvas/Streak", "burst": "templates/fx_streak.json"}


def streak_label():
    return ui("Streak", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 0), (260, 120)),
                         text("x2", 84, STREAK)], active=False)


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


# HUD look per band: label colours and the progress bar's fill; the garden's bright sky takes
# dark labels.
HUD_LOOK = {
    "dusk": {"ink": "#FFFFFF", "soft": "#D8DEFF", "fill": "#5ED1FF", "track": "#FFFFFF"},
    "garden": {"ink": "#1E3B1E", "soft": "#2F5A2F", "fill": "#FFC94D", "track": "#2F6B3A"},
    "night": {"ink": "#FFFFFF", "soft": "#C9D2FF", "fill": "#9AA7FF", "track": "#FFFFFF"},
}


def hud(n):
    look = HUD_LOOK[band_of(n)]

    def bar(name, icon, color, y):
        # Along the bottom edge: the ball rides near the top of the screen.
        return ui(name, [rect((0.5, 0), None, (0.5, 0), (60, y), (560, 44)), image("sprites/ui/progress_bg.svg"),
                         {"type": "Slider", "minValue": 0, "maxValue": 100, "value": 100,
                          "fillRect": "Canvas/HUD/%s/Fill" % name}],
                  [ui("Fill", [stretch(12), image("sprites/ui/progress_fill.svg", color)]),
                   ui("Icon", [rect((0, 0.5), None, (1, 0.5), (-14, 0), (84, 84)),
                               image("sprites/pickups/%s.svg" % icon)])], active=False)

    # How far down the shaft: a slim gauge on the right edge, clear of the gaps (platforms meet
    # the wall there) and of the ball's row near the top; it fills downward, the ball's picture
    # riding its end, the finish badge at its foot.
    track = {"path": "sprites/ui/depth_track.svg", "border": [0, 22, 0, 22]}
    fill = {"path": "sprites/ui/depth_fill.svg", "border": [0, 14, 0, 14]}
    progress = ui("Progress", [rect((1, 0), (1, 1), (1, 0.5), (-22, -10), (44, -580)),
                               {"type": "Image", "raycastTarget": False, "sprite": track,
                                "color": look["track"] + "D0"},
                               {"type": "Slider", "minValue": 0, "maxValue": 1, "value": 0,
                                "direction": "TopToBottom", "fillRect": "Canvas/HUD/Progress/Fill"},
                               {"type": "LevelProgressBar", "bar": "Canvas/HUD/Progress",
                                "player": "Player/Ball", "finish": "Finish",
                                "marker": "Canvas/HUD/Progress/Marker", "ballSprite": "Player/Ball"}],
                  [ui("Fill", [stretch(16), {"type": "Image", "raycastTarget": False, "sprite": fill,
                                             "color": look["fill"]}]),
                   ui("Goal", [rect((0.5, 0), None, (0.5, 0.5), (0, -10), (76, 76)),
                               image("sprites/ui/goal_badge.svg")]),
                   ui("Marker", [rect((0.5, 1), None, (0.5, 0.5), (0, 0), (92, 92)),
                                 image(facts.skin_sprite(facts.SKINS[0]), preserveAspect=True)])])
    return ui("HUD", [stretch()], [
        ui("Coin Icon", [rect((0, 1), None, (0, 1), (36, -36), (96, 96)), image("sprites/ui/icons/icon_coin.svg")]),
        ui("Score", [rect((0, 1), None, (0, 1), (140, -30), (420, 110)), text("0", 80, look["ink"], align="MiddleLeft")]),
        ui("Level", [rect((0.5, 1), None, (0.5, 1), (0, -52), (300, 80)),
                     text("LEVEL %d" % n, 44, look["soft"], bold=True)]),
        ui("Distance", [rect((1, 1), None, (1, 1), (-40, -30), (420, 110)),
                        text("0 km", 56, look["soft"], align="MiddleRight", bold=False)], active=False),
        progress,
        bar("MagnetBar", "magnet", MAGNET, 190),
        bar("LightningBar", "lightning", LIGHTNING, 120),
        bar("ShieldBar", "shield", SHIELD, 50),
    ])


def button(name, label, color_sprite, target, comp, method, pos, icon=None, width=560, height=170):
    kids = [ui("Label", [stretch(), text(label, 60)])]
    if icon:
        kids[0] = ui("Label", [rect((0, 0), (1, 1), (0.5, 0.5), (40, 4), (0, 0)), text(label, 60)])
        kids.append(ui("Icon", [rect((0, 0.5), None, (0, 0.5), (46, 6), (88, 88)),
                                image("sprites/ui/icons/%s.svg" % icon)]))
    return ui(name, [rect((0.5, 0.5), None, (0.5, 0.5), pos, (width, height)),
                     image(color_sprite[0], color_sprite[1], raycast=True),
                     click(target, comp, method)],
              kids)


def end_panel(pos, size):
    # The card drawn twice over itself: nearly opaque, so the level title or the tutorial behind
    # the defeat and win screens does not show through their text.
    return ui("Panel", [rect((0.5, 0.5), None, (0.5, 0.5), pos, size), image("sprites/ui/panel_dark.svg")],
              [ui("Backing", [stretch(), image("sprites/ui/panel_dark.svg")])])


def defeat_screen():
    # The column fits a 900 x 900 square, the least a 1080 x 1920 canvas matched halfway between
    # width and height leaves at 21:9 either way; ColumnLayout closes it up once the revive is
    # spent. The no-video notice sits on the revive button it answers.
    base = "Canvas/DefeatScreen/"
    column = ["Title", "Hint", "WatchVideo", "Retry", "Menu"]
    watch = button("WatchVideo", "Revive", ("sprites/ui/button_green.svg", None), "AdsManager", "AdsManager",
                   "ShowRewardedVideo", (0, 0), icon="icon_video", height=150)
    watch["children"].append(
        ui("AdsNotReady", [stretch(), image("sprites/ui/panel_dark.svg", raycast=False)],
           [ui("Text", [stretch(), text("No video ready yet. Try again soon!", 38, wrap=True)])],
           active=False))
    return ui("DefeatScreen", [stretch(), image(None, "#0B1233B0", raycast=True),
                               {"type": "ColumnLayout", "items": [base + n for n in column],
                                "spacing": 26, "panel": base + "Panel", "padding": 56}], [
        end_panel((0, 0), (900, 866)),
        ui("Title", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 0), (820, 130)), text("Ouch!", 100)]),
        ui("Hint", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 0), (820, 70)),
                    text("Your coins are safe in the bank.", 42, "#C9D2FF", bold=False)]),
        watch,
        button("Retry", "Try again", ("sprites/ui/button.svg", "#7FD0FF"), "GameControl", "GameControl",
               "loadActiveScene", (0, 0), icon="icon_retry", height=150),
        button("Menu", "Menu", ("sprites/ui/button.svg", "#B9A7FF"), "GameControl", "GameControl",
               "returnToMainMenu", (0, 0), icon="icon_home", height=150),
    ], active=False)


def win_screen():
    # Two panels; GameCompleteScreen shows the second after the last level of the build list,
    # whose touch leads back to the menu. Tokens in braces are filled in when the screen shows.
    def prompt(caption, y, hand_top):
        return [ui("Prompt", [rect((0.5, 0.5), None, (0.5, 0.5), (0, y), (860, 100)), text(caption, 58)]),
                ui("Hand", [rect((0.5, 0.5), None, (0.5, 1), (0, hand_top), (160, 200)),
                            image("sprites/ui/tutorial_hand.svg"),
                            {"type": "Animator", "loop": True, "tracks": [
                                {"property": "alpha", "keys": [[0, 1], [0.5, 0.55], [1, 1]]}]}])]

    level_complete = ui("LevelComplete", [stretch()], [
        end_panel((0, 130), (900, 580)),
        ui("Title", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 280), (860, 150)), text("Level {level} complete!", 84)]),
        ui("Coins", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 150), (860, 90)),
                     text("+{score} coins banked", 50, COIN)]),
    ] + prompt("Tap to continue", -10, -175))
    # Both panels keep within 900 x 940 canvas units, whole at every shape from 9:21 to 21:9.
    game_complete = ui("GameComplete", [stretch()], [
        ui("Dim", [stretch(), image(None, "#0B123370")]),
        end_panel((0, 40), (900, 820)),
        ui("Trophy", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 330), (220, 244)), image("sprites/ui/trophy.svg")]),
        ui("Title", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 140), (860, 130)), text("You did it!", 96, COIN)]),
        ui("Summary", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 40), (860, 80)),
                       text("All {levels} levels cleared", 50)]),
        ui("Coins", [rect((0.5, 0.5), None, (0.5, 0.5), (0, -40), (860, 70)),
                     text("+{score} coins, {coins} in the bank", 40, COIN, bold=False)]),
        ui("Thanks", [rect((0.5, 0.5), None, (0.5, 0.5), (0, -120), (860, 70)),
                      text("Thanks for playing Drop Shaft!", 40, "#C9D2FF", bold=False)]),
    ] + prompt("Tap for the menu", -215, -265), active=False)
    base = "Canvas/WinScreen/"
    return ui("WinScreen", [stretch(), image(None, "#0B123380", raycast=True),
                            {"type": "GameCompleteScreen", "levelComplete": base + "LevelComplete",
                             "gameComplete": base + "GameComplete",
                             "texts": [base + "LevelComplete/Title", base + "LevelComplete/Coins",
                                       base + "GameComplete/Summary",
                                       base + "GameComplete/Coins"]}],
              [level_complete, game_complete], active=False)


def loading_screen(look):
    return ui("Loading", [stretch(), image(None, look["loading"], raycast=True)], [
        ui("Emblem", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 260), (300, 300)), image("sprites/ui/logo_emblem.svg")]),
        ui("Bar", [rect((0.5, 0.5), None, (0.5, 0.5), (0, -40), (640, 52)), image("sprites/ui/progress_bg.svg"),
                   {"type": "Slider", "minValue": 0, "maxValue": 1, "value": 0,
                    "fillRect": "Canvas/Loading/Bar/Fill"}],
           [ui("Fill", [stretch(12), image("sprites/ui/progress_fill.svg", look["platform"])])]),
        ui("Percent", [rect((0.5, 0.5), None, (0.5, 0.5), (0, -140), (800, 100)), text("Loading (0%)", 54)]),
    ], active=False)


def level_scene(lv):
    n = lv["n"]
    gap = lv["gap"]
    band = band_of(n)
    look = BANDS[band]
    objects = []

    objects.append({"name": "AudioManager", "components": [{"type": "AudioManager", "sounds": facts.sound_table()}]})
    objects.append({"name": "ChosenBall", "components": [{"type": "ChosenBall",
                                                          "ballSkin": facts.skin_record(facts.SKINS[0])}]})
    objects.append({"name": "AdsManager", "components": [
        {"type": "AdsManager", "AdsNotReady": "Canvas/DefeatScreen/WatchVideo/AdsNotReady"}]})

    objects.append({"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [
        {"type": "Camera", "orthographicSize": 5, "backgroundColor": look["sky"]},
        {"type": "CameraFollow", "target": "Player/Ball", "smoothingCameraPositionSpeed": 7}],
        "children": [{"name": "Backdrop", "position": [0, 0, 10], "components": [
            sprite("sprites/world/bg_%s.svg" % band, layer="Background")]}]})

    gc = {"type": "GameControl",
          "activateDistance": True, "iceFalling": lv["ice"] is not None,
          "scrollSpeed": lv["scroll"], "lightningSpeed": -14,
          "minSpawnTime": lv["ice"][0] if lv["ice"] else 0, "maxSpawnTime": lv["ice"][1] if lv["ice"] else 0,
          "scoreText": "Canvas/HUD/Score", "distanceText": "Canvas/HUD/Distance",
          "player": "Player/Ball", "playerParent": "Player", "playerSprite": "Player/Ball",
          "RevivedAnimator": "Player/Ball",
          "groundParticle": "templates/fx_ground%s.json" % ("_" + band if look["prefix"] else ""), "coinParticle": "templates/fx_coin.json",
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

    objects.append({"name": "Ground Pool",
                    "comment": "Holds the first platform (entry 0, the one the ball starts on) and one "
                               "parked spare. Its recycling distance is longer than any run scrolls, so "
                               "it never moves a platform: the shaft below is placed in the scene.",
                    "components": [
        {"type": "GroundPool", "groundPrefab": platform_template(band, gap),
         "groundPoolSize": 2, "spawnRate": POOL_NEVER, "groundMin": -GAP_BAND, "groundMax": GAP_BAND}]})

    wall = lambda name: {"name": name, "components": [{"type": "BoxCollider", "size": [0.4, 400], "friction": 0}]}
    objects.append({"name": "Walls", "children": [wall("Left"), wall("Right")]})

    # The shaft: every platform placed down to the finish, each its own scoring trigger.
    for i, (x, y) in enumerate(lv["platforms"]):
        objects.append({"template": platform_template(band, gap), "name": "Platform %d" % (i + 1),
                        "position": [x, y]})
    for i, (x, y) in enumerate(lv["runOut"]):
        objects.append({"template": platform_template(band, RUN_OUT_GAP), "name": "Run-out %d" % (i + 1),
                        "position": [x, y]})

    # The deadly ceiling: it stands still while the world rises, so a ball that only rides is
    # carried into it. A solid lid above the spikes keeps a ball the spikes spare (shielded, or
    # just revived) from riding on past. Its underside is where the ball meets it; it is thicker
    # than a slab, so a ball pressed between the two by the rising platform comes out below,
    # through the slab, and never up through the lid, out of the level.
    c = lv["ceiling"]
    objects.append({"name": "Ceiling", "position": [0, c],
                    "comment": "Still (no scrolling): a ball that stops dropping rises into it.",
                    "components": [{"type": "BoxCollider", "isTrigger": True, "size": [12, 0.3]},
                                   {"type": "PlayerDamager"}],
                    "children": [{"name": "Lid", "position": [0, LID_BOTTOM + LID_H / 2],
                                  "components": [{"type": "BoxCollider", "size": [12, LID_H], "friction": 0}]}] +
                                [{"name": "Spikes %d" % (k + 1), "position": [-3.8 + 1.9 * k, 0.05],
                                  "components": [sprite("sprites/hazards/spikes.svg", order=4, flipY=True)]} for k in range(5)]})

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
            sprite(facts.skin_sprite(facts.SKINS[0]), order=10),
            {"type": "Player", "radiusMagnet": 1.6, "layerMagnet": 1 << COIN_LAYER, "playerSprite": "Player/Ball"},
            drop_streak_component(),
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
    objects.append({"name": "Finish Line", "position": [0, lv["finish"] + FINISH_TRIGGER_ABOVE],
                    "comment": "Placed by the run controller one screen above the finish, just under the "
                               "last platform and across the whole shaft: the ball enters it on its way "
                               "down to the finish and the camera stands still (see LEVELS.md).",
                    "components": scroller() + [
                        {"type": "BoxCollider", "isTrigger": True, "size": [12, 0.2]},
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
    for i, saw in enumerate(lv["saws"]):
        # Hand-laid saws give (y, speed) and stagger across the shaft; generated ones say where
        # they start and which way they go.
        y, speed = saw[0], saw[1]
        x, right = (saw[2], saw[3]) if len(saw) > 2 else (-2.0 + i * 1.3, i % 2 == 0)
        objects.append({"template": "templates/saw.json", "name": "Saw %d" % (i + 1), "position": [x, y],
                        "overrides": {".": {"MovingTrap": {"speedX": speed, "movingRight": right}}}})
    for i, ball in enumerate(lv["diagonals"]):
        y, speed, rising = ball[0], ball[1], ball[-1]
        x = ball[2] if len(ball) > 3 else 0.0
        objects.append({"template": "templates/spikeball.json", "name": "Spike Ball %d" % (i + 1),
                        "position": [x, y], "overrides": {".": {"DiagonalMovingTrap": {
                            "speedXY": speed, "diagonalMovingTrapRightTop": rising,
                            "diagonalMovingTrapRightBottom": not rising}}}})

    if lv["tutorial"]:
        objects.append({"name": "Tutorial Trigger", "position": list(BALL_START),
                        "comment": "The ball starts inside it: the prompt shows at once and the first "
                                   "touch lets the run go on.",
                        "components": [{"type": "BoxCollider", "isTrigger": True, "size": [1.0, 1.0]},
                                       {"type": "TutorialActivator", "tutorialText": "Canvas/Tutorial"}]})

    notice_objects, notice_ui = shield_notice_objects(lv)
    objects += notice_objects
    canvas_kids = [hud(n), streak_label()] + notice_ui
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
        ui("LevelTitle", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 260), (1000, 200)),
                          text("Level %d" % n, 140, look["title"])],
           active=False),
        loading_screen(look),
        ui("FaderImage", [stretch(), image(None, "#000000", raycast=True)]),
    ]
    objects.append({"name": "Canvas", "components": [
        {"type": "Canvas", "sortOrder": 0},
        {"type": "CanvasScaler", "scaleMode": "ScaleWithScreenSize", "referenceResolution": [1080, 1920],
         "matchWidthOrHeight": 0.5}], "children": canvas_kids})

    return level_screen.finish_level_scene({"name": "Level %d" % n, "objects": objects})


def build_list():
    entries = [{"index": 0, "name": "Menu", "file": "scenes/menu.json"}]
    entries += [{"index": lv["n"], "name": "Level %d" % lv["n"], "file": "scenes/level_%02d.json" % lv["n"]}
                for lv in LEVELS]
    # One entry a line, so a diff shows which level changed.
    return "[\n" + ",\n".join("  " + json.dumps(e) for e in entries) + "\n]\n"


def generate():
    OUTPUT.clear()
    write_templates()
    for lv in LEVELS:
        write("scenes/level_%02d.json" % lv["n"], level_scene(lv))
    OUTPUT["scenes/build_list.json"] = build_list()
    return OUTPUT


def owned_on_disk():
    """Files on disk of the kinds this tool makes, so --check also finds one left behind."""
    found = set()
    for folder, prefixes in (("scenes", ("level_",)), ("templates", ("platform_", "fx_ground"))):
        where = os.path.join(ASSETS, folder)
        for name in (os.listdir(where) if os.path.isdir(where) else []):
            if name.endswith(".json") and name.startswith(prefixes):
                found.add(folder + "/" + name)
    return found


def check(files):
    problems = []
    for path, content in sorted(files.items()):
        full = os.path.join(ASSETS, path)
        try:
            with open(full) as f:
                on_disk = f.read()
        except OSError:
            problems.append("assets/%s: missing (the tables make it)" % path)
            continue
        if on_disk != content:
            problems.append("assets/%s: differs from what the tables make" % path)
    for path in sorted(owned_on_disk() - set(files)):
        problems.append("assets/%s: not made by the tables (left over?)" % path)
    for p in problems:
        print("make_levels --check: " + p, file=sys.stderr)
    if problems:
        print("make_levels --check: edit tools/levels/make_levels.py and run it again instead "
              "of editing these files by hand", file=sys.stderr)
        return 1
    print("make_levels --check: %d files match the tables" % len(files))
    return 0


INTRODUCES = {1: "spike ledges, magnet", 2: "saws, shield", 3: "falling ice, lightning, the ceiling",
              4: "diagonal spike balls", 5: "all of them together"}
FIGURE_NAMES = {"P": "spike pairs", "C": "saw pairs", "X": "spike-ball crosses"}


def curve_table():
    """The key numbers of every level as a Markdown table, for LEVELS.md."""
    lines = ["| Level | Band | Scroll | Space | Gap | Shift | Platforms | Drops/min to keep up | "
             "Finish depth | ~Seconds | Ice every (s) | Ceiling | Spikes | Saws (max speed) | Spike balls | "
             "Power-ups | New |",
             "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for row, lv in zip(TABLE, LEVELS):
        n = lv["n"]
        secs = -lv["finish"] / lv["scroll"]
        ice = "%g–%g" % lv["ice"] if lv["ice"] else "—"
        saw_max = max([s[1] for s in lv["saws"]], default=0)
        saws = "%d (%.2f)" % (len(lv["saws"]), saw_max) if lv["saws"] else "0"
        new = INTRODUCES.get(n, "")
        if row[11]:
            new = FIGURE_NAMES.get(row[11], new)
        lines.append("| %d | %s | %.3f | %.1f | %.2f | %.2f | %d | %.0f | %d | %d | %s | %g | %d | %s | %d | %s | %s |" % (
            n, band_of(n), lv["scroll"], lv["space"], lv["gap"], lv["shift"], len(lv["platforms"]) + 1,
            60 * lv["scroll"] / lv["space"], -lv["finish"], round(secs), ice, lv["ceiling"],
            len(lv["spikes"]), saws, len(lv["diagonals"]), "".join(k[0] for k, _, _ in lv["powerups"]), new))
    return "\n".join(lines) + "\n"


def main(argv):
    global ASSETS
    args = argv[1:]
    if args == ["--curve"]:
        sys.stdout.write(curve_table())
        return 0
    checking = "--check" in args
    if checking:
        args.remove("--check")
    if len(args) == 2 and args[0] == "--assets":
        ASSETS = os.path.abspath(args[1])
        args = []
    if args:
        print("usage: make_levels.py [--check] [--assets DIR] | --curve", file=sys.stderr)
        return 2
    try:
        files = generate()
    except ValueError as e:
        print("make_levels: %s" % e, file=sys.stderr)
        return 1
    if checking:
        return check(files)
    for path, content in files.items():
        full = os.path.join(ASSETS, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(content)
    stale = sorted(owned_on_disk() - set(files))
    for path in stale:
        os.remove(os.path.join(ASSETS, path))
    print("make_levels: wrote %d files%s" % (len(files), ", removed " + ", ".join(stale) if stale else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
