#!/usr/bin/env bash
# Runs the floor (ds_floor, plain SDL2 + Box2D) and the game (dropshaft) side by side on the
# same content and prints the table of game / floor ratios (also written to $OUT).
#
#   bench/run_all.sh [BUILD_DIR]        default build/perf (RelWithDebInfo, see RESULTS.md)
#   RUNS=5 SCENE=5 SCREEN=1080x1920 bench/run_all.sh
#
# Needs a whole build (cmake --build BUILD_DIR: the size line installs it into a scratch folder),
# with dropshaft, ds_capture, ds_floor and ds_bench. Windows run under Xvfb (the
# script starts one server for the whole run unless DISPLAY is set). Each figure is the median
# of RUNS runs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build/perf}" && pwd)"
runs="${RUNS:-3}"
scene="${SCENE:-5}"
screen="${SCREEN:-1080x1920}"
frames="${FRAMES:-600}"          # headless frames
wframes="${WINDOW_FRAMES:-480}"  # frames in a window; the ratios use those after the first 120
out="${OUT:-$build/bench/run_all.md}"

game="$build/app/dropshaft"
floor="$build/bench/floor/ds_floor"
bare_floor="$build/bench/floor/ds_floor_bare"
capture="$build/bench/ds_capture"
dsbench="$build/bench/ds_bench"
for p in "$game" "$floor" "$bare_floor" "$capture" "$dsbench"; do
  [ -x "$p" ] || { echo "run_all: $p is missing; build it first (cmake --build $build)" >&2; exit 1; }
done

if [ -z "${DISPLAY:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "run_all: xvfb-run is missing (scripts/setup installs it)" >&2; exit 1; }
  exec xvfb-run -a -s "-screen 0 1080x1920x24" "$0" "$@"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy SDL_RENDER_BATCHING=1
echo "run_all: $(date -u +%FT%TZ), load $(cut -d' ' -f1-3 /proc/loadavg), $runs runs, scene $scene, $screen" >&2

# The three programs start from the same page-cache state, the one a player's first start after
# a boot meets: none of their pages cached, read in by the kernel's read-ahead. How a file came
# into the cache moves a program's resident size (a freshly linked file and a fresh copy of it
# differ by up to 0.25 MB on this kernel), so a binary just built or just copied is not compared
# with one read from disk.
python3 -c 'import os, sys
for p in sys.argv[1:]:
    fd = os.open(p, os.O_RDONLY)
    os.fsync(fd)  # pages not yet written back stay cached
    os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    os.close(fd)' "$game" "$floor" "$bare_floor"

# The content: one frame of the level, taken from the game itself.
"$capture" --scene "$scene" --screen "$screen" --frames 600 --out "$work/content.json" >&2

# The floor keeps a new player's progress in one SQLite file, made new for each run as the
# game's data folder is; each round also runs the floor built without SQLite headless (the row
# that says so).
save="$work/floor_progress.db"

ms_now() { date +%s%N; }
# A whole process with one presented frame, wall clock from exec to exit (ms).
wall() {
  local t0 t1
  t0=$(ms_now)
  "$@" >/dev/null 2>&1
  t1=$(ms_now)
  echo $(( (t1 - t0) / 1000000 ))
}

# Starts a program with its exec time to the nanosecond in DS_EXEC_BOOTTIME_NS (app/ProcessStats.h
# reads it; /proc has it only to a 10 ms clock tick).
at_exec() {
  python3 -c 'import os, sys, time
os.environ["DS_EXEC_BOOTTIME_NS"] = str(time.clock_gettime_ns(time.CLOCK_BOOTTIME))
os.execvp(sys.argv[1], sys.argv[1:])' "$@"
}
# Start-up, exec to the first presented frame that draws every image it shows, GL: one run of
# each program in a pair, each after the other's run (the first of a pair alternates), with
# nothing else in between. The floor makes its textures before its first frame; the game makes
# them beside its first frames, which show the level without them (black, under the fade-in).
startup_pair() {
  local r=$1 order=(floor game)
  [ $((r % 2)) -eq 0 ] && order=(game floor)
  for who in "${order[@]}"; do
    if [ "$who" = floor ]; then
      rm -f "$save"
      SDL_RENDER_DRIVER=opengl at_exec "$floor" --content "$work/content.json" --mode gl --frames 60 --switches 0 --save "$save" \
        --report "$work/floor_start_$r.json" >/dev/null 2>&1
    else
      rm -rf "$work/data" && mkdir "$work/data"
      SDL_RENDER_DRIVER=opengl at_exec "$game" --scene "$scene" --frames 60 --screen "$screen" --data-dir "$work/data" \
        --report "$work/game_start_$r.json" >/dev/null 2>&1
    fi
  done
}

for r in $(seq 1 "$runs"); do
  echo "run_all: run $r of $runs" >&2
  startup_pair "$r"
  rm -f "$save"
  "$floor" --content "$work/content.json" --mode headless --frames "$frames" --save "$save" --report "$work/floor_headless_$r.json"
  "$bare_floor" --content "$work/content.json" --mode headless --frames "$frames" --report "$work/floor_headless_unsaved_$r.json"
  rm -rf "$work/data" && mkdir "$work/data"
  "$game" --headless --scene "$scene" --frames "$frames" --screen "$screen" --data-dir "$work/data" \
    --report "$work/game_headless_$r.json" >/dev/null 2>&1
  for mode in gl software; do
    drv=opengl; [ "$mode" = software ] && drv=software
    for draw in copy geometry; do
      rm -f "$save"
      "$floor" --content "$work/content.json" --mode "$mode" --draw "$draw" --frames "$wframes" --save "$save" \
        --report "$work/floor_${mode}_${draw}_$r.json"
    done
    rm -rf "$work/data" && mkdir "$work/data"
    SDL_RENDER_DRIVER=$drv "$game" --scene "$scene" --frames "$wframes" --screen "$screen" --data-dir "$work/data" \
      --report "$work/game_${mode}_$r.json" >/dev/null 2>&1
  done
  rm -rf "$work/data" && mkdir "$work/data"
  echo "$(SDL_RENDER_DRIVER=opengl wall "$game" --scene "$scene" --frames 1 --screen "$screen" --data-dir "$work/data")" \
    > "$work/game_wall_$r.txt"
  rm -f "$save"
  echo "$(wall "$floor" --content "$work/content.json" --mode gl --frames 1 --switches 0 --save "$save")" > "$work/floor_wall_$r.txt"
  # A scene change in the game: Level 1 played to its win and on to Level 2.
  rm -rf "$work/data" && mkdir "$work/data"
  "$game" --headless --scene 1 --seed 1 --input "$root/tests/data/e2e/level1_die_revive_win.txt" \
    --data-dir "$work/data" --report "$work/game_switch_$r.json" >/dev/null 2>&1
done

# Heap allocations in steady frames, counted by the allocation hook of the benchmark build:
# headless, offscreen and in a window (GL).
SDL_RENDER_DRIVER=opengl "$dsbench" --benchmark_filter='BM_LevelFrame$|BM_LevelFrameRendered$|BM_LevelFrameWindow$' --benchmark_min_time=0.05 \
  --benchmark_format=json > "$work/alloc.json" 2>/dev/null

# Size: what an install puts down and the game reads (the stripped program, its data folder
# and the font files it opens from the system), as scripts/package-check counts the package.
cmake --install "$build" --prefix "$work/inst" --strip >/dev/null
fonts=()
while IFS= read -r font; do fonts+=("$font"); done < <(grep -ao '/usr/share/fonts/[[:graph:]]*\.ttf' "$game" | sort -u)
strip -o "$work/ds_floor.stripped" "$floor"
sizes="$(stat -c %s "$work/inst/games/dropshaft") $(du -sb "$work/inst/share/dropshaft" | cut -f1) $(du -scb "${fonts[@]}" | tail -1 | cut -f1) $(stat -c %s "$work/ds_floor.stripped")"

python3 - "$work" "$runs" "$sizes" "$scene" "$screen" <<'PY' | tee "$out"
import json, statistics, sys
work, runs, sizes, scene, screen = sys.argv[1], int(sys.argv[2]), sys.argv[3].split(), sys.argv[4], sys.argv[5]
def load(name):
    return [json.load(open(f"{work}/{name}_{r}.json")) for r in range(1, runs + 1)]
def med(xs):
    return statistics.median(xs)
def txt(name):
    return [float(open(f"{work}/{name}_{r}.txt").read()) for r in range(1, runs + 1)]
fh, gh = load("floor_headless"), load("game_headless")
rows = []
def row(what, game, floor, target, unit, note=""):
    ratio = game / floor if floor else float("inf")
    ok = "-" if target is None else "met" if ratio <= target else "MISSED"
    goal = "-" if target is None else f"<= {target}"
    rows.append(f"| {what} | {game:.3f} {unit} | {floor:.3f} {unit} | {ratio:.2f} | {goal} | {ok} | {note} |")
row("headless frame (mean)", med([j["frameTime"]["meanMs"] for j in gh]), med([j["frameTime"]["meanMs"] for j in fh]), 2.0, "ms",
    "game: update + physics; floor: step + draw list")
for mode in ("gl", "software"):
    g = load(f"game_{mode}")
    for draw in ("copy", "geometry"):
        f = load(f"floor_{mode}_{draw}")
        row(f"{mode} frame (mean, settled), floor draws by {draw}", med([j["settledFrameTime"]["meanMs"] for j in g]),
            med([j["settledFrameTime"]["meanMs"] for j in f]), 1.3, "ms",
            f"p99 game {med([j['settledFrameTime']['p99Ms'] for j in g]):.1f}, floor {med([j['settledFrameTime']['p99Ms'] for j in f]):.1f}; "
            f"all frames, start and fade-in included: game {med([j['wholeFrameTime']['meanMs'] for j in g]):.2f}, "
            f"floor {med([j['frameTime']['meanMs'] for j in f]):.2f}; "
            f"draw calls game {g[0].get('drawCalls')}, floor {f[0]['drawCalls']}")
ggl, fgl = load("game_gl"), load("floor_gl_copy")
gst, fst = load("game_start"), load("floor_start")
def full(j):
    v = j.get("execToFirstFullFrameMs")
    return v if v is not None else float("inf")  # never drew all its images in its 60 frames
row("exec to first presented frame with its images (gl)", med([full(j) for j in gst]), med([full(j) for j in fst]), 1.3, "ms",
    "from each process's exec (its launcher's clock) to its first frame with no image still being made, in pairs of "
    f"one run each, first of a pair alternating; to any first frame: game {med([j['execToFirstFrameMs'] for j in gst]):.1f}, "
    f"floor {med([j['execToFirstFrameMs'] for j in fst]):.1f} (the game's is black)")
row("process start to exit, one frame (gl)", med(txt("game_wall")), med(txt("floor_wall")), 1.5, "ms", "wall clock around the whole process")
row("peak resident memory (gl)", med([j["peakResidentKb"] for j in ggl]) / 1024, med([j["peakResidentKb"] for j in fgl]) / 1024, 1.2, "MB")
row("peak resident memory (headless)", med([j["peakResidentKb"] for j in gh]) / 1024, med([j["peakResidentKb"] for j in fh]) / 1024, 1.2, "MB",
    "the floor saves progress as the game does (one SQLite file)")
row("peak resident memory (headless), floor saving nothing", med([j["peakResidentKb"] for j in gh]) / 1024,
    med([j["peakResidentKb"] for j in load("floor_headless_unsaved")]) / 1024, 1.2, "MB", "ds_floor_bare: the floor before it kept progress, no SQLite linked")
gs = load("game_switch")
row("scene switch", med([j["sceneSwitchMs"] for j in gs]), med([j["sceneSwitch"]["medianMs"] for j in fh]), None, "ms",
    "game: Level 1 to Level 2; floor: the world rebuilt from its file")
alloc = json.load(open(f"{work}/alloc.json"))["benchmarks"]
steady = {b["name"]: (b["news_steady"], b["steady_frames"], b["news_in_120"], b["textures_in_120"]) for b in alloc
          if not b.get("error_occurred")}
fnews = med([j["newsPerSteadyFrame"] for j in fh + load("floor_gl_copy")])
print(f"Scene {scene} at {screen}, median of {runs} runs; frame times are wall clock from events to present, without the frame cap's sleep; "
      f"'settled' leaves out each program's first 120 frames (the game's start and fade-in).\n")
print("| Figure | Game | Floor | Game / floor | Target | Verdict | Notes |")
print("|---|---|---|---|---|---|---|")
print("\n".join(rows))
print()
for name, (news, frames_, all120, tex120) in steady.items():
    print(f"- allocations, {name}: {int(news)} in {int(frames_)} steady frames of 120 (target 0); {int(all120)} in all 120 "
          f"(frames that build an object or make one of {int(tex120)} textures); floor {fnews:.2f} per frame")
b, data, fonts, fl = (int(x) for x in sizes)
total = b + data + fonts
print(f"- installed: stripped dropshaft {b / 1e6:.2f} MB + share/dropshaft {data / 1e6:.2f} MB (scenes, sound, sprites, "
      f"templates) + fonts it opens {fonts / 1e6:.2f} MB = {total / 1e6:.2f} MB (target <= 5 MB: "
      f"{'met' if total <= 5e6 else 'MISSED'}); stripped ds_floor {fl / 1e6:.2f} MB")
print(f"- content: {fh[0]['quads']} quads in {fh[0]['batches']} draw calls, {fh[0]['textures']} textures, {fh[0]['bodies']} bodies")
PY
