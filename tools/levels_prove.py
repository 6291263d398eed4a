#!/usr/bin/env python3
"""Proves the levels past 20 before they ship: each must be won by the perfect bot
(--autoplay, with each of a few seeds of the game's draws and at every frame rate
the suite plays), lost by a player who taps
Play and never touches the screen again, and won by the practised player model about
as often as the curve wants at its place (levels_endless.target_rate). A level that
fails gets its next variant from tools/levels_endless.py, until one passes; the chosen
variants go to tools/levels_endless_variants.json and the scenes are written again.

    tools/levels_prove.py BLASTLINE [--levels 21-220] [--jobs 4] [--tries 12]
"""

import argparse
import json
import subprocess
import sys
import tempfile
import os
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

TOOLS = Path(__file__).resolve().parent
sys.path.insert(0, str(TOOLS))
import levels  # noqa: E402
import levels_endless  # noqa: E402
from levels_play import PLAY_TAP, run  # noqa: E402
from levels_human import play as play_as  # noqa: E402

MODEL_RUNS = 10

MENU_FRAMES = 180


# The game's own draws (a boss's swing, the crowd's moves) must not decide it, nor the
# screen's rate: each seed at 60 fps, and the first at every rate the suite plays.
SEEDS = (1, 2, 3)
RATES = (30, 120, 144)


def bot_wins(exe, assets, index, seconds=60, seed=1, fps=60):
    with tempfile.TemporaryDirectory(prefix="blastline-prove-") as tmp:
        frames = (MENU_FRAMES + seconds * 60) * fps // 60
        cmd = [exe, "--headless", "--assets", str(assets), "--level", str(index), "--autoplay", "--seed", str(seed),
               "--fps", str(fps), "--frames", str(frames), "--data-dir", tmp, "--report", "json", "--mute"]
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null")
        out = subprocess.run(cmd, capture_output=True, text=True, env=env, timeout=300).stdout
    lines = [line for line in out.splitlines() if line.startswith("{")]
    ends = [e for e in json.loads(lines[-1]).get("levels", []) if e["buildIndex"] == index] if lines else []
    return bool(ends) and ends[0]["outcome"] == "won", (ends[0]["seconds"] if ends else None)


def write_scene(lv):
    path = levels.SCENES / f"level_{lv['level']:02d}.json"
    path.write_text(levels.dump(levels.scene(lv)))


def prove(exe, assets, n, tries, start, at_least=0.0):
    """The first variant from `start` on that passes, or None."""
    for v in range(start, start + tries):
        lv = levels_endless.level(n, v)
        write_scene(lv)
        runs = [bot_wins(exe, assets, n - 1, seed=s) for s in SEEDS]
        runs += [bot_wins(exe, assets, n - 1, fps=f) for f in RATES if all(won for won, _ in runs)]
        if not all(won for won, _ in runs):
            continue
        seconds = max(t for _, t in runs)
        idle, _ = run(exe, assets, n - 1, [PLAY_TAP], frames=MENU_FRAMES + 120 * 60)
        if not idle or idle["outcome"] == "won":
            continue
        rate = sum(play_as(exe, assets, n, "practised", k)[0] == "won" for k in range(1, MODEL_RUNS + 1)) / MODEL_RUNS
        low, high = levels_endless.rate_band(n)
        if max(low, at_least) <= rate <= high:
            return v, seconds, rate
    return None, None, None


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("exe")
    ap.add_argument("--assets", default=str(TOOLS.parent / "assets"))
    ap.add_argument("--levels", default=f"{levels_endless.FIRST}-{levels_endless.LAST}")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--tries", type=int, default=12)
    ap.add_argument("--at-least", type=float, default=0.0,
                    help="a practised player's rate the levels must reach (a lighter level after a hard one)")
    ap.add_argument("--next", action="store_true", help="start from the variant after the chosen one")
    args = ap.parse_args(argv)
    wanted = []
    for part in args.levels.split(","):
        a, _, b = part.partition("-")
        wanted += list(range(int(a), int(b or a) + 1))
    chosen = levels_endless.variants()
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(lambda n: prove(args.exe, args.assets, n, args.tries,
                                                chosen.get(n, 0) + (1 if args.next else 0), args.at_least), wanted))
    failed = []
    for n, (v, seconds, rate) in zip(wanted, results):
        if v is None:
            failed.append(n)
            print(f"level {n}: no variant proved in {args.tries} tries")
        else:
            chosen[n] = v
            print(f"level {n}: variant {v}, won by the bot in {seconds:.1f} s, lost untouched, "
                  f"practised player {rate:.0%}")
    levels_endless.VARIANTS.write_text(json.dumps({str(k): chosen[k] for k in sorted(chosen)}, indent=0) + "\n")
    levels.main([])
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
