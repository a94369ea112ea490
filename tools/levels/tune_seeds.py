#!/usr/bin/env python3
"""Looks for placement seeds that the built-in bot wins, level by level.

    python3 tools/levels/tune_seeds.py --probe build/x/tools/levels/ds_level_probe \\
        --levels 6-45 [--seeds 1-3] [--tries 6]

For each table level it lays the level out with its current seed, then with seed + 100,
seed + 200, ... (up to --tries layouts) into a scratch copy of assets/, and plays each layout
with ds_level_probe over the game seeds given. It prints, per level, the first placement seed
whose layout the bot wins in one pass on every game seed, or the best one found. It changes
nothing in the repository: copy the seeds you want into TABLE in make_levels.py.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_levels  # noqa: E402


def parse_range(text):
    lo, _, hi = text.partition("-")
    return int(lo), int(hi or lo)


def write_layout(assets, row, seed):
    row = row[:-1] + (seed,)
    lv = make_levels.place_level(row)
    path = os.path.join(assets, "scenes", "level_%02d.json" % lv["n"])
    with open(path, "w") as f:
        f.write(json.dumps(make_levels.level_scene(lv), indent=1) + "\n")


def play(probe, assets, level, seeds):
    out = subprocess.run([probe, "--levels", str(level), "--seeds", "%d-%d" % seeds, "--assets", assets],
                         capture_output=True, text=True, env=dict(os.environ, SDL_AUDIODRIVER="dummy",
                                                                 ALSOFT_DRIVERS="null"))
    runs = [json.loads(line) for line in out.stdout.splitlines() if line.startswith("{")]
    return runs


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--probe", required=True, help="path of the ds_level_probe program")
    ap.add_argument("--levels", required=True, type=parse_range)
    ap.add_argument("--seeds", default=(1, 3), type=parse_range, help="game seeds, e.g. 1-3")
    ap.add_argument("--tries", default=6, type=int, help="layouts to try per level")
    args = ap.parse_args()
    if not os.access(args.probe, os.X_OK):
        print("tune_seeds: %s is not a program" % args.probe, file=sys.stderr)
        return 2
    rows = {row[0]: row for row in make_levels.TABLE}
    scratch = tempfile.mkdtemp(prefix="ds-tune-seeds-")
    try:
        assets = os.path.join(scratch, "assets")
        shutil.copytree(make_levels.ASSETS, assets)
        for level in range(args.levels[0], args.levels[1] + 1):
            if level not in rows:
                print("level %d: laid out by hand, skipped" % level)
                continue
            row = rows[level]
            best = None
            for k in range(args.tries):
                seed = row[-1] + 100 * k
                write_layout(assets, row, seed)
                runs = play(args.probe, assets, level, args.seeds)
                wins = sum(1 for r in runs if r.get("won"))
                deaths = sorted({r.get("killer", "timeout") for r in runs if not r.get("won")})
                print("level %d seed %d: %d/%d won %s" % (level, seed, wins, len(runs),
                                                          ", ".join(deaths)), flush=True)
                if best is None or wins > best[1]:
                    best = (seed, wins, len(runs))
                if runs and wins == len(runs):
                    break
            print("level %d: best seed %d (%d/%d)" % (level, best[0], best[1], best[2]), flush=True)
            write_layout(assets, row, row[-1])
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
