"""Builders of the scene pieces a level is made of (objects, rects, images, texts, buttons).

make_levels.py builds a level's world and screens with them, level_screen.py fits the screens
to the window; both write the same shapes, so both take them from here.
"""


def rect(anchor_min=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5), pos=(0, 0), size=(100, 100)):
    return {"type": "RectTransform", "anchorMin": list(anchor_min),
            "anchorMax": list(anchor_max if anchor_max else anchor_min), "pivot": list(pivot),
            "anchoredPosition": list(pos), "sizeDelta": list(size)}


def at(anchor, pivot, pos, size):
    """A rect of fixed size, pinned at one anchor point."""
    return rect(anchor, anchor, pivot, pos, size)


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
    # "children" last: the game builds an object as soon as its own keys are read, at its
    # "children" key, and reads a scene with a key after it as a whole document instead.
    o = {"name": name, "components": comps}
    if not active:
        o["active"] = False
    if children:
        o["children"] = children
    return o


def click(target, component, method):
    """A Button that calls one operation."""
    return {"type": "Button", "onClick": [{"target": target, "component": component, "method": method}]}
