#!/usr/bin/env python3
"""Rewrites every .json file under a folder without indentation or spaces between items.

Run by `cmake --install` on the installed data: keys, values, their order and the digits of
every number stay exactly as written; only the layout whitespace goes. With `--gzip SUBFOLDER`,
the files under that subfolder are then stored gzip-compressed under the same names (the
engine reads a file that starts with gzip's magic bytes through gzip); the archive carries no
time stamp or name, so the package stays the same from build to build.
"""
import gzip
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
    args = sys.argv[1:]
    packed_under = None
    if len(args) == 3 and args[1] == "--gzip":
        packed_under = args[2]
        args = args[:1]
    if len(args) != 1:
        sys.exit("usage: compact_json.py FOLDER [--gzip SUBFOLDER]")
    root = pathlib.Path(args[0])
    files = sorted(root.rglob("*.json"))
    if not files:
        sys.exit(f"compact_json.py: no .json files under {root}")
    for path in files:
        raw = path.read_bytes()
        # A second install over the first finds its files already packed.
        text = (gzip.decompress(raw) if raw[:2] == b"\x1f\x8b" else raw).decode("utf-8")
        try:
            data = json.loads(text, parse_float=Number, parse_int=Number, object_pairs_hook=Pairs)
        except json.JSONDecodeError as e:
            sys.exit(f"compact_json.py: {path}: {e}")
        text = dump(data).encode("utf-8")
        if packed_under is not None and path.relative_to(root).parts[0] == packed_under:
            path.write_bytes(gzip.compress(text, compresslevel=9, mtime=0))
        else:
            path.write_bytes(text)


if __name__ == "__main__":
    main()
