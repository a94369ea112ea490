"""The screen side of every level scene: the play column, the HUD's place and the pause panel.

make_levels.py builds a level's world and its screens; finish_level_scene() then fits the scene
to any window shape. Kept apart from the level tables so the two can change independently.

The play column: the level's camera and canvas show a centred portrait column at most 9:16 for
the window's height (the whole window on a taller, narrower screen). The walls, the ice lane and
the moving traps follow the column's edges, so the shaft is min(5.625, 10 * W / H) units wide
on a W x H window. Beside the column the band's backdrop fills the window.
"""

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


def finish_level_scene(doc):
    fit_to_column(doc)
    return doc
