#!/usr/bin/env python3
"""Plays the campaign's levels headless and says how each one ends.

    tools/levels_play.py BLASTLINE [--assets DIR] [--levels 7-20] [--search N] [--shots DIR] [--fps 30,60,...]

For every level it runs the game twice from the level's build index: once with a tap
on Play and nothing after it (the level must be lost), and once with the level's
winning script, tests/fixtures/campaign/level_NN.json (the level must be won). With
--search N it tries up to N random throw scripts for a level whose script is missing
or no longer wins, and writes the first that wins. A script wins only when it wins at
every frame rate of --fps (default 30, 60, 90, 120 and 144, as the campaign tests
play it). With --shots it also takes an offscreen screenshot of each level 4 s into
the winning script and a contact sheet.
"""

import argparse
import json
import os
import random
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(Path(__file__).resolve().parent))
from levels_campaign import LEVELS  # noqa: E402
SCRIPTS = ROOT / "tests" / "fixtures" / "campaign"
PLAY_TAP = {"t": 1.2, "tap": [0.5, 0.828]}   # the start menu's Play button
SECONDS = 40                                 # long enough for every level to end


def build_index(assets, level_file):
    scenes = json.loads((Path(assets) / "build.json").read_text())["scenes"]
    return scenes.index(f"scenes/{level_file}")


def run(exe, assets, index, events, frames=SECONDS * 60, extra=(), fps=60):
    """Runs one headless game (`frames` counted at 60 fps, whatever the rate); returns the
    first level outcome of the report (or None)."""
    with tempfile.TemporaryDirectory(prefix="blastline-levels-") as tmp:
        script = Path(tmp) / "input.json"
        script.write_text(json.dumps({"events": events}))
        cmd = [exe, "--headless", "--assets", str(assets), "--level", str(index), "--frames", str(frames * fps // 60),
               "--fps", str(fps), "--input", str(script), "--data-dir", tmp, "--report", "json", "--mute", *extra]
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null")
        out = subprocess.run(cmd, capture_output=True, text=True, env=env, timeout=120).stdout
    lines = [l for l in out.splitlines() if l.startswith("{")]
    if not lines:
        return None, None
    report = json.loads(lines[-1])
    ends = [e for e in report.get("levels", []) if e["buildIndex"] == index]
    return (ends[0] if ends else None), report


def run_at_rates(exe, assets, index, events, rates):
    """The 60 fps run's outcome when the script wins at every rate, else the first other
    outcome (its report)."""
    first = None
    for fps in sorted(rates, key=lambda f: f != 60):
        end, report = run(exe, assets, index, events, fps=fps)
        if first is None:
            first = (end, report)
        if not end or end["outcome"] != "won":
            return end, report
    return first


def random_script(rnd, duel=False):
    """Throws of random charge with the reload's pause between them; in a duel, long
    charges at a steady beat (a little over the cannon's reload, its fireRateDelay in
    templates/cannon/cannon.json)."""
    events = [PLAY_TAP]
    t = 1.5 + rnd.uniform(0, 8 if duel else 1.5)
    holds = [0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9] if duel else [0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.4, 0.5, 0.6]
    while t < SECONDS - 2:
        hold = rnd.choice(holds)
        events.append({"t": round(t, 2), "down": [0.5, 0.5]})
        events.append({"t": round(t + hold, 2), "up": True})
        t += hold + (rnd.uniform(0.9, 1.2) if duel else rnd.uniform(0.75, 1.6))
    return events


def greedy_script(exe, assets, index, rnd, tries=10, horizon=4.0, duel=False):
    """Builds a script one throw at a time: of a few candidate throws, keeps the one after
    which the run has earned the most coins (kills, pickups, chests) and still lives
    `horizon` seconds later; when every candidate dies it takes back the previous throw.
    In a duel the boss pays no coins: there each candidate is played to the end and the
    one that keeps the player alive longest wins (every hit staggers the boss)."""
    picks = []
    backtracks = 0

    def events_of(ps):
        return [PLAY_TAP] + [e for p in ps for e in p]

    while backtracks < 12:
        t = picks[-1][1]["t"] + 0.75 if picks else 1.6
        if t > SECONDS - 3:
            return None
        candidates = []
        for _ in range(tries):
            start = t + rnd.uniform(0.0, 1.2)
            hold = rnd.choice([0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.5, 0.6, 0.8, 1.0])
            candidates.append([{"t": round(start, 2), "down": [0.5, 0.5]}, {"t": round(start + hold, 2), "up": True}])
        with ThreadPoolExecutor(max_workers=4) as pool:
            results = list(pool.map(lambda c: run(exe, assets, index, events_of(picks + [c]),
                                                  frames=SECONDS * 60 if duel else int((c[1]["t"] + horizon) * 60)),
                                    candidates))
        scored = []
        for c, (end, report) in zip(candidates, results):
            if end and end["outcome"] == "won":
                return events_of(picks + [c])
            if duel and end and end["seconds"] > c[1]["t"] + 1:
                scored.append((end["seconds"], (report or {}).get("coins") or 0, c))
            elif end is None:
                scored.append(((report or {}).get("coins") or 0, -c[1]["t"], c))
        if not scored:
            backtracks += 1
            if picks:
                picks.pop()
            continue
        scored.sort(key=lambda x: (x[0], x[1]), reverse=True)
        picks.append(scored[0][2])
        if os.environ.get("LEVELS_VERBOSE"):
            print(f"  throw {len(picks)} at {picks[-1][0]['t']} s, hold {picks[-1][1]['t'] - picks[-1][0]['t']:.2f}: "
                  f"{scored[0][0]} coins, {len(scored)}/{tries} alive", file=sys.stderr)
    return None


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("exe")
    ap.add_argument("--assets", default=str(ROOT / "assets"))
    ap.add_argument("--levels", default="7-20")
    ap.add_argument("--search", type=int, default=0)
    ap.add_argument("--shots", default="")
    ap.add_argument("--greedy", type=int, default=0, help="rounds of the throw-by-throw search")
    ap.add_argument("--fps", default="30,60,90,120,144", help="the frame rates a winning script wins at")
    args = ap.parse_args(argv)
    rates = [int(f) for f in args.fps.split(",")]
    a, b = (int(x) for x in args.levels.split("-")) if "-" in args.levels else (int(args.levels),) * 2
    failures = 0
    for n in range(a, b + 1):
        name = f"level_{n:02d}.json"
        index = build_index(args.assets, name)
        idle, _ = run(args.exe, args.assets, index, [PLAY_TAP])
        script_file = SCRIPTS / name
        events = json.loads(script_file.read_text())["events"] if script_file.exists() else None
        won = run_at_rates(args.exe, args.assets, index, events, rates)[0] if events else None
        duel = any(lv["level"] == n and "boss" in lv for lv in LEVELS)
        if (not won or won["outcome"] != "won") and args.search:
            seeds = list(range(n * 1000, n * 1000 + args.search))
            with ThreadPoolExecutor(max_workers=4) as pool:
                for seed, (end, _) in zip(seeds, pool.map(
                        lambda s: run(args.exe, args.assets, index, random_script(random.Random(s), duel)), seeds)):
                    everywhere = end and end["outcome"] == "won" and run_at_rates(
                        args.exe, args.assets, index, random_script(random.Random(seed), duel), rates)[0]
                    if everywhere and everywhere["outcome"] == "won":
                        events = random_script(random.Random(seed), duel)
                        # Keep the script only up to the win: later events are never read.
                        events = [e for e in events if e["t"] <= end["seconds"] + 2]
                        SCRIPTS.mkdir(parents=True, exist_ok=True)
                        script_file.write_text(json.dumps({"events": events}) + "\n")
                        won = end
                        break
        for round_ in range(args.greedy):
            if won and won["outcome"] == "won":
                break
            found = greedy_script(args.exe, args.assets, index, random.Random(n * 100 + round_), duel=duel)
            if found:
                won = run_at_rates(args.exe, args.assets, index, found, rates)[0]
                if won and won["outcome"] == "won":  # only a script that wins at every rate is kept
                    events = found
                    SCRIPTS.mkdir(parents=True, exist_ok=True)
                    script_file.write_text(json.dumps({"events": events}) + "\n")
        ok = idle is not None and idle["outcome"] != "won" and won is not None and won["outcome"] == "won"
        failures += 0 if ok else 1
        fmt = lambda e: f"{e['outcome']} at {e['seconds']:.1f} s" if e else "no end"
        print(f"{name}: untouched {fmt(idle)}; scripted {fmt(won)}{'' if ok else '   <-- FAIL'}")
        if args.shots and events:
            shot = Path(args.shots) / f"level_{n:02d}.png"
            with tempfile.TemporaryDirectory(prefix="blastline-shot-") as tmp:
                script = Path(tmp) / "input.json"
                script.write_text(json.dumps({"events": events}))
                subprocess.run([args.exe, "--offscreen", "--assets", args.assets, "--level", str(index),
                                "--frames", "300", "--at-frame", "270", "--screenshot", str(shot), "--input",
                                str(script), "--data-dir", tmp, "--mute"], capture_output=True,
                               env=dict(os.environ, SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null"))
    if args.shots:
        shots = sorted(str(p) for p in Path(args.shots).glob("level_*.png"))
        subprocess.run(["montage", "-label", "%t", *shots, "-tile", "7x", "-geometry", "270x480+4+4",
                        str(Path(args.shots) / "sheet.png")])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
