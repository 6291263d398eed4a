#!/usr/bin/env python3
"""How often people win each level: plays every level N times per skill with the
autoplay bot's player model (--skill) and prints the win rate per level and skill.

    tools/levels_human.py BLASTLINE [--levels 1-20] [--skills new,practised] [--runs 30]
                          [--jobs 4] [--json FILE] [--curve]

A run is one headless game from the level's build index with --autoplay --skill S
--seed K (K = 1..runs): deterministic per seed, so a table is the same on every machine.
Its outcome is the first ending of that level in the run's --report json.

--curve also checks the campaign's difficulty curve (docs/levels.md) and prints the
figures of a benchmark (`figure: NAME VALUE UNIT`): human_win_rate_min (the lowest
practised player's rate of the levels played), new_first_levels_min (the lowest new
player's rate of levels 1-3) and the rule breaks; it exits 1 when a rule breaks.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(Path(__file__).resolve().parent))
from templates import scene_facts  # noqa: E402
MENU_SECONDS = 3        # from the scene's start to the Play tap, with room
PLAY_SECONDS = 60       # long enough for every level to end

# The curve: see docs/levels.md, "The difficulty curve".
FIRST_LEVELS = (1, 2, 3)
FIRST_LEVELS_NEW = 0.9      # a new player nearly always wins the first three levels
PRACTISED_FLOOR = 0.3       # no level below about a third for a practised player
BOSS_NEW_FLOOR = 0.15       # a boss level of the campaign (1-20) is no wall for a new player ...
CAMPAIGN_END = 20           # past it the measure is the practised player: a new one has learnt by then
BOSS_PRACTISED_CEILING = 0.9  # ... and a real test for a practised one
HARD = 0.45                 # a level a practised player wins less often than this is hard
LIGHTER_BY = 0.1            # the level after a hard one is won this much more often
BONUS_SECONDS = 16          # a bonus level is short (the perfect bot's time) ...
BONUS_NEW_CEILING = 0.95    # ... but a new player can lose it


def parse_levels(text):
    out = []
    for part in text.split(","):
        a, _, b = part.partition("-")
        out += list(range(int(a), int(b or a) + 1))
    return out


def play(exe, assets, level, skill, seed):
    """One run of one level; returns (outcome, seconds) of its first ending."""
    index = level - 1
    with tempfile.TemporaryDirectory(prefix="blastline-human-") as tmp:
        cmd = [exe, "--headless", "--assets", str(assets), "--level", str(index), "--autoplay",
               "--skill", skill, "--seed", str(seed), "--frames", str((MENU_SECONDS + PLAY_SECONDS) * 60),
               "--data-dir", tmp, "--report", "json", "--mute"]
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null")
        out = subprocess.run(cmd, capture_output=True, text=True, env=env, timeout=300).stdout
    lines = [line for line in out.splitlines() if line.startswith("{")]
    if not lines:
        return "no run", 0.0
    report = json.loads(lines[-1])
    ends = [e for e in report.get("levels", []) if e["buildIndex"] == index]
    return (ends[0]["outcome"], ends[0]["seconds"]) if ends else ("no end", 0.0)


def level_facts(assets, level):
    """Bonus flag and whether the level ends with a boss, from its scene."""
    scenes = json.loads((Path(assets) / "build.json").read_text())["scenes"]
    facts = scene_facts(Path(assets) / scenes[level - 1])
    return {"bonus": facts["bonus"], "boss": facts["boss"]}


def measure(exe, assets, levels, skills, runs, jobs):
    tasks = [(lv, sk, seed) for lv in levels for sk in skills for seed in range(1, runs + 1)]
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        results = list(pool.map(lambda t: play(exe, assets, *t), tasks))
    table = {lv: {"level": lv, **level_facts(assets, lv)} for lv in levels}
    for (lv, sk, _), (outcome, seconds) in zip(tasks, results):
        row = table[lv].setdefault(sk, {"won": 0, "runs": 0, "wonSeconds": []})
        row["runs"] += 1
        if outcome == "won":
            row["won"] += 1
            row["wonSeconds"].append(seconds)
    for row in table.values():
        for sk in skills:
            r = row[sk]
            r["rate"] = r["won"] / r["runs"]
            r["meanWonSeconds"] = round(sum(r["wonSeconds"]) / len(r["wonSeconds"]), 1) if r["wonSeconds"] else None
            del r["wonSeconds"]
    return [table[lv] for lv in levels]


def curve_breaks(rows):
    """The rules of the curve that a table breaks, one text each."""
    breaks = []
    by_level = {r["level"]: r for r in rows}
    for r in rows:
        lv, new, pr = r["level"], r.get("new", {}).get("rate"), r.get("practised", {}).get("rate")
        if new is not None and lv in FIRST_LEVELS and new < FIRST_LEVELS_NEW:
            breaks.append(f"level {lv}: a new player wins {new:.0%} (first levels: at least {FIRST_LEVELS_NEW:.0%})")
        if pr is not None and pr < PRACTISED_FLOOR:
            breaks.append(f"level {lv}: a practised player wins {pr:.0%} (at least {PRACTISED_FLOOR:.0%})")
        if r["boss"] and lv <= CAMPAIGN_END and new is not None and new < BOSS_NEW_FLOOR:
            breaks.append(f"level {lv}: boss, a new player wins {new:.0%} (a wall: at least {BOSS_NEW_FLOOR:.0%})")
        if r["boss"] and pr is not None and pr > BOSS_PRACTISED_CEILING:
            breaks.append(f"level {lv}: boss, a practised player wins {pr:.0%} (no test: at most {BOSS_PRACTISED_CEILING:.0%})")
        nxt = by_level.get(lv + 1)
        if pr is not None and pr < HARD and nxt and "practised" in nxt \
                and nxt["practised"]["rate"] + 1e-9 < pr + LIGHTER_BY:
            breaks.append(f"level {lv + 1}: after hard level {lv} ({pr:.0%}) it is won {nxt['practised']['rate']:.0%} "
                          f"(lighter: at least {pr + LIGHTER_BY:.0%})")
        if r["bonus"] and new is not None and new > BONUS_NEW_CEILING:
            breaks.append(f"level {lv}: bonus, a new player wins {new:.0%} (not free: at most {BONUS_NEW_CEILING:.0%})")
        perfect = r.get("perfect")
        if r["bonus"] and perfect and perfect["meanWonSeconds"] and perfect["meanWonSeconds"] > BONUS_SECONDS:
            breaks.append(f"level {lv}: bonus, the bot takes {perfect['meanWonSeconds']} s (short: at most {BONUS_SECONDS} s)")
    return breaks


def write_difficulty(path, rows, skills, runs):
    """Each level's measured win rates per skill, merged into what the file holds for
    other levels: {"levels": {"1": {"new": 0.97, "practised": 1.0, "runs": 30}, ...}}."""
    doc = json.loads(path.read_text()) if path.exists() else {"levels": {}}
    for r in rows:
        entry = doc["levels"].setdefault(str(r["level"]), {})
        entry["runs"] = runs
        for sk in skills:
            entry[sk] = round(r[sk]["rate"], 3)
    doc["levels"] = {k: doc["levels"][k] for k in sorted(doc["levels"], key=int)}
    lines = ['{ "levels": {']
    items = list(doc["levels"].items())
    for i, (k, v) in enumerate(items):
        lines.append(f'  "{k}": {json.dumps(v, sort_keys=True)}' + ("," if i + 1 < len(items) else ""))
    lines.append("} }")
    path.write_text("\n".join(lines) + "\n")


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("exe")
    ap.add_argument("--assets", default=str(ROOT / "assets"))
    ap.add_argument("--levels", default="1-20")
    ap.add_argument("--skills", default="new,practised")
    ap.add_argument("--runs", type=int, default=30)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--json", default="", help="also write the table to this file")
    ap.add_argument("--curve", action="store_true", help="check the curve and print the figures")
    ap.add_argument("--difficulty", default="",
                    help="also write each level's measured rates to this file (assets/data/difficulty.json)")
    args = ap.parse_args(argv)
    skills = args.skills.split(",")
    rows = measure(args.exe, args.assets, parse_levels(args.levels), skills, args.runs, args.jobs)
    print("level  kind   " + "".join(f"{sk:>11}" for sk in skills))
    for r in rows:
        kind = "bonus" if r["bonus"] else "boss" if r["boss"] else ""
        print(f"{r['level']:>5}  {kind:<5}  " + "".join(f"{r[sk]['rate']:>10.0%} " for sk in skills))
    if args.json:
        Path(args.json).write_text(json.dumps(rows, indent=1) + "\n")
    if args.difficulty:
        write_difficulty(Path(args.difficulty), rows, skills, args.runs)
    for sk in skills:
        rates = [r[sk]["rate"] for r in rows]
        print(f"figure: {sk}_win_rate_mean {sum(rates) / len(rates):.3f} ratio")
    if not args.curve:
        return 0
    breaks = curve_breaks(rows)
    if "practised" in skills:
        print(f"figure: human_win_rate_min {min(r['practised']['rate'] for r in rows):.3f} ratio")
    firsts = [r["new"]["rate"] for r in rows if r["level"] in FIRST_LEVELS and "new" in r]
    if firsts:
        print(f"figure: new_first_levels_min {min(firsts):.3f} ratio")
    print(f"figure: curve_breaks {len(breaks)} count")
    for b in breaks:
        print("  " + b)
    return 1 if breaks else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
