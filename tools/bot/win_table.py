#!/usr/bin/env python3
"""Plays every level of the build list with the game's built-in bot over a set of seeds and
writes a Markdown table of how it did (docs/bot_results.md by default).

    tools/bot/win_table.py --app build/ci/app/dropshaft [--seeds 101-110] [--jobs 4]
                           [--levels 1-45] [--out docs/bot_results.md]

Each run is `dropshaft --headless --bot --scene N --seed S --report R` on a fresh data folder:
one pass, no rewinds, the revive video at most once, as a player would play it. A run counts as a
clean win when the level is won without a death, and as a win when it is won at all (after a
revive). Times are game seconds from the level's first frame to the win (headless runs step a
fixed 1/60 s a frame). From each run's report it also takes the platforms the ball dropped
through per minute alive after the first drop, the share of those frames with at least two
platforms on the screen and their median count, and whether the finish trigger was entered.
"""
import argparse
import concurrent.futures
import json
import os
import shlex
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FRAME_SECONDS = 1.0 / 60.0


def parse_range(text):
    """'101-110' or '1,4,7' or '3' -> list of ints."""
    out = []
    for part in text.split(','):
        part = part.strip()
        if not part:
            continue
        if '-' in part:
            lo, hi = part.split('-', 1)
            lo, hi = int(lo), int(hi)
            if hi < lo:
                raise ValueError(f'empty range {part}')
            out.extend(range(lo, hi + 1))
        else:
            out.append(int(part))
    if not out:
        raise ValueError(f'no numbers in {text!r}')
    return out


def shipped_levels(build_list):
    with open(build_list, encoding='utf-8') as f:
        entries = json.load(f)
    return sorted(e['index'] for e in entries if e.get('index', 0) >= 1)


def play(app, level, seed):
    with tempfile.TemporaryDirectory(prefix=f'ds-bot-table-{level}-{seed}-') as work:
        report_path = os.path.join(work, 'report.json')
        cmd = [app, '--headless', '--bot', '--scene', str(level), '--seed', str(seed),
               '--data-dir', work, '--report', report_path]
        env = dict(os.environ, SDL_AUDIODRIVER='dummy', ALSOFT_DRIVERS='null')
        proc = subprocess.run(cmd, capture_output=True, text=True, env=env, timeout=600)
        if proc.returncode != 0 or not os.path.exists(report_path):
            tail = (proc.stderr or proc.stdout).strip().splitlines()[-1:] or ['no output']
            return {'level': level, 'seed': seed, 'error': f'exit {proc.returncode}: {tail[0]}'}
        with open(report_path, encoding='utf-8') as f:
            r = json.load(f)
    bot = r.get('bot', {})
    won = bool(r.get('gameWin')) and r.get('sceneIndex') == level
    view = r.get('platformsInView', {})
    share = view.get('share', {})
    alive = view.get('frames', 0) * FRAME_SECONDS  # alive after the first drop
    return {
        'drops_per_min': r.get('platformDrops', 0) / (alive / 60.0) if alive > 0 else 0.0,
        'two_in_view': share.get('2', 0.0) + share.get('3+', 0.0),
        'median_in_view': view.get('median', -1),
        'finish_trigger': bool(r.get('enterFinishCollider')),
        'level': level,
        'seed': seed,
        'won': won,
        'deaths': int(bot.get('deaths', 0)),
        'coins': int(bot.get('coinsTaken', 0)),
        'score': int(r.get('score', 0)),
        'seconds': r.get('frames', 0) * FRAME_SECONDS,
    }


def fmt_median(values, digits=1):
    return f'{statistics.median(values):.{digits}f}' if values else '—'


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('--app', default=os.path.join(ROOT, 'build', 'ci', 'app', 'dropshaft'),
                    help='the dropshaft program (default: build/ci/app/dropshaft)')
    ap.add_argument('--seeds', default='101-110', help='seeds, e.g. 101-110 (kept apart from the CI seeds 1-3)')
    ap.add_argument('--levels', default='', help='levels, e.g. 1-5 (default: every level of the build list)')
    ap.add_argument('--jobs', type=int, default=4)
    ap.add_argument('--out', default=os.path.join(ROOT, 'docs', 'bot_results.md'))
    args = ap.parse_args()

    try:
        seeds = parse_range(args.seeds)
        levels = parse_range(args.levels) if args.levels else shipped_levels(
            os.path.join(ROOT, 'assets', 'scenes', 'build_list.json'))
    except (ValueError, OSError, json.JSONDecodeError) as e:
        sys.exit(f'win_table.py: {e}')
    if not os.access(args.app, os.X_OK):
        sys.exit(f'win_table.py: no program at {args.app} (build it, or pass --app)')
    if args.jobs < 1:
        sys.exit('win_table.py: --jobs must be 1 or more')

    runs = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(play, args.app, n, s) for n in levels for s in seeds]
        for fut in concurrent.futures.as_completed(futures):
            runs.append(fut.result())

    errors = [r for r in runs if 'error' in r]
    for e in errors:
        print(f"level {e['level']} seed {e['seed']}: {e['error']}", file=sys.stderr)

    rel_app = os.path.relpath(args.app, ROOT)
    level_arg = f' --levels {args.levels}' if args.levels else ''
    command = f'tools/bot/win_table.py --app {shlex.quote(rel_app)} --seeds {args.seeds}{level_arg} --jobs {args.jobs}'
    try:
        commit = subprocess.run(['git', 'rev-parse', '--short', 'HEAD'], cwd=ROOT, capture_output=True,
                                text=True).stdout.strip() or 'unknown'
    except OSError:
        commit = 'unknown'

    lines = [
        '# The built-in bot on every level',
        '',
        f'`{command}` (at commit {commit}, with the working tree as it was then)',
        '',
        'Each cell sums one headless run per seed of `dropshaft --headless --bot --scene N --seed S`:',
        'the bot plays the level once, like a player, and may take the revive video once. *Clean* is a',
        'win without a death; *won* counts wins after a revive too. Time is game seconds from the',
        "level's first frame to the win, coins are the coins picked up, both medians over the won runs;",
        f'deaths are summed over all runs. Seeds {args.seeds}; CI plays seeds 1-3 and asks for clean wins.',
        '*Drops/min* is the median of platforms dropped through per minute alive after the first drop;',
        '*2+ in view* the lowest share, over the runs, of frames after the first drop with at least two',
        'platforms on the screen, and *In view* the median of the runs\' median counts; *Finish* counts',
        'the wins in which the ball entered the finish trigger first.',
        '',
        '| Level | Clean | Won | Median time (s) | Median coins | Deaths | Drops/min | 2+ in view | In view | Finish |',
        '|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|',
    ]
    level_drops = []
    total = clean_total = won_total = 0
    for n in levels:
        mine = [r for r in runs if r['level'] == n and 'error' not in r]
        won = [r for r in mine if r['won']]
        clean = [r for r in won if r['deaths'] == 0]
        total += len(mine)
        clean_total += len(clean)
        won_total += len(won)
        drops = [r['drops_per_min'] for r in mine]
        if drops:
            level_drops.append(statistics.median(drops))
        lowest = f"{min(r['two_in_view'] for r in mine):.1%}" if mine else '—'
        lines.append(f"| {n} | {len(clean)}/{len(mine)} | {len(won)}/{len(mine)} | "
                     f"{fmt_median([r['seconds'] for r in won])} | {fmt_median([r['coins'] for r in won], 0)} | "
                     f"{sum(r['deaths'] for r in mine)} | {fmt_median(drops)} | {lowest} | "
                     f"{fmt_median([r['median_in_view'] for r in mine], 0)} | "
                     f"{sum(r['finish_trigger'] for r in won)}/{len(won)} |")
    lines.append(f'| all | {clean_total}/{total} | {won_total}/{total} | | | | '
                 f'{fmt_median(level_drops)} | '
                 f"{min((r['two_in_view'] for r in runs if 'error' not in r), default=0):.1%} | | |")
    if errors:
        lines += ['', f'{len(errors)} runs did not finish: ' +
                  ', '.join(f"level {e['level']} seed {e['seed']} ({e['error']})" for e in errors)]
    lines.append('')

    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines))
    print(f'{clean_total}/{total} clean wins, {won_total}/{total} wins; wrote {args.out}')
    return 0 if not errors else 1


if __name__ == '__main__':
    sys.exit(main())
