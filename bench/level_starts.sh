#!/usr/bin/env bash
set -u
# bench/level_starts.sh BUILD[,BUILD...] N CORES
# N runs each of a start from exec (Level 5) and menu -> Play -> Level 1 by the bot, in a GL
# window at 1080x1920 on $DISPLAY, pinned to CORES; with several build folders they alternate
# run by run. Prints per run the longest frame of each scene change (from its load to 180 frames
# after the swap; a start: its first 180 frames, up to the next load) and the frames over 20 ms.
IFS=, read -r -a BUILDS <<<"$1"; N=$2; C=$3; w=$(mktemp -d)
export SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=opengl ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
for i in $(seq 1 "$N"); do
 for B in "${BUILDS[@]}"; do
  for c in "--scene 5 --frames 200" "--scene 0 --bot --frames 380"; do
    rm -rf "$w/d"; mkdir "$w/d"
    taskset -c "$C" "$B/app/dropshaft" --screen 1080x1920 --data-dir "$w/d" --report "$w/r.json" --frame-log "$w/f.tsv" $c >/dev/null 2>&1
    python3 - "$w/r.json" "$w/f.tsv" "$c" "$(cut -d' ' -f1 /proc/loadavg)" "$B" <<'PY'
import json, sys
r = json.load(open(sys.argv[1])); rows = [l.split('\t') for l in open(sys.argv[2]).read().split('\n')[1:] if l]
ms = {int(x[0]): float(x[2]) for x in rows}
out = []
changes = r["sceneChanges"]
for k, ch in enumerate(changes):
    lo = ch["firstFrame"]; hi = (ch["swapFrame"] + 180) if ch["from"] is not None else lo + 180
    if ch["from"] is None and k + 1 < len(changes): hi = min(hi, changes[k + 1]["firstFrame"])
    fr = [ms[f] for f in range(lo, hi) if f in ms]
    fs = [f for f in range(lo, hi) if f in ms]; top = max(fs, key=lambda f: ms[f])
    out.append(f"{ch['from']}->{ch['to']}: longest {ms[top]:.1f} ms (frame {top}, swap {ch['swapFrame']}), over 20: {sum(1 for v in fr if v > 20)} of {len(fr)}")
print(f"{sys.argv[5]} [{sys.argv[3]}] load {sys.argv[4]}: " + "; ".join(out))
PY
  done
 done
done
rm -rf "$w"
