#!/usr/bin/env python3
"""Rewrites every .json file under a folder without indentation or spaces between items.

Run by `cmake --install` on the installed data: keys, values, their order and the digits of
every number stay exactly as written; only the layout whitespace goes.
"""
import json
import pathlib
import sys


class Number:
    """A number kept as the text it was written as."""

    def __init__(self, text):
        self.text = text


class Pairs(list):
    """An object's (key, value) pairs in their order, duplicates included."""


def dump(value):
    if isinstance(value, Number):
        return value.text
    if isinstance(value, Pairs):
        return "{" + ",".join(json.dumps(k, ensure_ascii=False) + ":" + dump(v) for k, v in value) + "}"
    if isinstance(value, list):
        return "[" + ",".join(dump(v) for v in value) + "]"
    return json.dumps(value, ensure_ascii=False)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: compact_json.py FOLDER")
    root = pathlib.Path(sys.argv[1])
    files = sorted(root.rglob("*.json"))
    if not files:
        sys.exit(f"compact_json.py: no .json files under {root}")
    for path in files:
        text = path.read_text(encoding="utf-8")
        try:
            data = json.loads(text, parse_float=Number, parse_int=Number, object_pairs_hook=Pairs)
        except json.JSONDecodeError as e:
            sys.exit(f"compact_json.py: {path}: {e}")
        path.write_text(dump(data), encoding="utf-8")


if __name__ == "__main__":
    main()
