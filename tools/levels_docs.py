"""The figures of docs/levels.md that data files own, written from those files by
tools/levels.py (and compared by its --check): a figure is stated once, in its file,
and the page shows what the file says.

Each generated part sits between two markers in the page,
    <!-- begin NAME: written by tools/levels.py from SOURCE -->
    ...
    <!-- end NAME -->
and everything outside them is written by hand.
"""

import json
import math
import re
from pathlib import Path

import levels_endless as e
import levels_human as h
from templates import component, scene_facts

ROOT = Path(__file__).resolve().parent.parent
ASSETS = ROOT / "assets"
DOC = ROOT / "docs" / "levels.md"
LEVEL_MANAGER = ROOT / "game" / "core" / "level_manager.h"


def number(v):
    """A figure as the page prints it: at most two decimals."""
    v = round(float(v), 2)
    return str(int(v)) if v == int(v) else f"{v:g}"


def kinds_table(templates):
    """Each enemy kind's numbers, from the kind file its template names."""
    rows = ["| kind | runs | toward the truck or the cannon | hits | coins |", "|---|---|---|---|---|"]
    for template in templates:
        kind_file = component(template, "EnemyController")["enemyData"]
        k = json.loads((ASSETS / kind_file).read_text())
        unstated = [key for key in ("name", "MoveSpeed", "HP", "Point") if key not in k]
        if unstated:
            raise ValueError(f"{kind_file} states no {', '.join(unstated)}: a kind's numbers are its file's")
        toward = k.get("EndZoneSpeed", k["MoveSpeed"] * 2 / 3)  # the game's rule for a kind that names none
        rows.append(f"| {k['name']} (`{kind_file}`) | {number(k['MoveSpeed'])} m/s | {number(toward)} m/s "
                    f"| {k['HP']} | {k['Point']} |")
    player = component("templates/characters/player.json", "PlayerController")
    rows.append("")
    rows.append(f"The player runs {number(player['moveSpeed'])} m/s and catches up at "
                f"{number(player['fastChaseSpeed'])} m/s (`templates/characters/player.json`).")
    return "\n".join(rows)


def reward_constants():
    """What a won level pays: the LevelManager's REWARD_EASIEST, REWARD_HARDEST, REWARD_STEP."""
    text = LEVEL_MANAGER.read_text()
    found = dict(re.findall(r"static constexpr int (REWARD_\w+) = (\d+);", text))
    names = ("REWARD_EASIEST", "REWARD_HARDEST", "REWARD_STEP")
    if any(n not in found for n in names):
        raise ValueError(f"{LEVEL_MANAGER.relative_to(ROOT)} states no " + ", ".join(n for n in names if n not in found))
    return tuple(int(found[n]) for n in names)


def rewards_table(scenes, measured):
    """Levels 1-20: the practised player model's measured wins and what a win pays
    (B a duel with the boss, b a bonus level; a level not measured yet shows a dash)."""
    easiest, hardest, step = reward_constants()
    span = (hardest - easiest) / step

    def pay(difficulty):
        return easiest + math.floor(round(difficulty, 2) * span + 0.5) * step

    heads, wins, pays = [], [], []
    for n in range(1, 21):
        facts = scene_facts(ASSETS / scenes[n - 1])
        heads.append(f"{n}" + (" b" if facts["bonus"] else " B" if facts["boss"] else ""))
        rate = measured.get(str(n), {}).get("practised")
        wins.append("–" if rate is None else str(math.floor(100 * rate + 0.5)))
        pays.append(str(pay(facts["difficulty"])))
    return "\n".join([
        "| level | " + " | ".join(heads) + " |",
        "|---|" + "---|" * len(heads),
        "| practised wins | " + " | ".join(wins) + " |",
        "| reward | " + " | ".join(pays) + " |",
        "",
        f"(A win pays {easiest} coins at difficulty 0 and {hardest} at 1, in steps of {step}: "
        "`LevelManager::CompletionReward`.",
        f"Levels 1–20 pay {sum(map(int, pays)):,} coins of rewards in all; past 20 a level made for a practised "
        f"rate of {percent(e.TARGET_START)} pays {pay(1 - e.TARGET_START)},",
        f"one on the plateau ({percent(e.TARGET_PLATEAU)}) {pay(1 - e.TARGET_PLATEAU)}.)",
    ])


def prices_table():
    """The shop's looks that cost coins, cheapest first, and the whole shop's price."""
    shop = json.loads((ASSETS / "data" / "shop.json").read_text())
    looks = [(i["price"], i["name"] + ("" if kind == "player" else " (bomb)"))
             for kind in ("player", "bombs") for i in shop[kind] if i["price"] > 0]
    looks.sort(key=lambda look: look[0])
    return "\n".join([
        "| look | " + " | ".join(name for _, name in looks) + " | all |",
        "|---|" + "---|" * (len(looks) + 1),
        "| price | " + " | ".join(f"{price:,}" for price, _ in looks) + f" | {sum(p for p, _ in looks):,} |",
    ])


def percent(rate):
    return f"{math.floor(100 * rate + 0.5)} %"


def curve_rules():
    """The rules of the difficulty curve, with the figures tools/levels_human.py checks."""
    first = f"{h.FIRST_LEVELS[0]}–{h.FIRST_LEVELS[-1]}"
    return "\n".join([
        f"1. **A first taste.** A new player wins each of levels {first} at least {percent(h.FIRST_LEVELS_NEW)} "
        "of the time.",
        f"2. **No wall.** A practised player wins every level at least {percent(h.PRACTISED_FLOOR)} of the time",
        f"   (`human_win_rate_min` ≥ {h.PRACTISED_FLOOR:g}; past level {h.CAMPAIGN_END}, from 10 runs, "
        f"{round(10 * h.PRACTISED_FLOOR)} of 10).",
        f"3. **Duels are tests.** A boss level is won by a practised player at most "
        f"{percent(h.BOSS_PRACTISED_CEILING)} of the",
        f"   time, and one of levels 1–{h.CAMPAIGN_END} by a new player at least {percent(h.BOSS_NEW_FLOOR)} of the "
        f"time (past {h.CAMPAIGN_END} the",
        "   measure is the practised player: a new one has played twenty levels by then).",
        f"4. **Breathing room.** A level that a practised player wins less than {percent(h.HARD)} of the time",
        f"   is hard; the level after it is won at least {round(100 * h.LIGHTER_BY)} points more often.",
        f"5. **Bonus levels are short but not free.** The perfect bot takes at most {h.BONUS_SECONDS} s, and a",
        f"   new player loses some (wins at most {percent(h.BONUS_NEW_CEILING)}).",
        f"6. **Past {h.CAMPAIGN_END}**, the practised player's rate falls step by step from about "
        f"{percent(e.TARGET_START)} at",
        f"   level {e.FIRST} to {percent(e.TARGET_PLATEAU)} on the plateau from level {e.PLATEAU} on; "
        "the level after each duel",
        f"   is a lighter one (about {round(100 * e.LIGHTER_AFTER_DUEL)} points easier). A level is served when "
        f"the practised",
        f"   player wins it from {round(100 * e.BAND_BELOW)} points under its aim to {round(100 * e.BAND_ABOVE)} "
        f"over it, never under {percent(e.BAND_FLOOR)}",
        f"   ({percent(e.rate_band(e.PLATEAU)[0])}–{percent(e.rate_band(e.PLATEAU)[1])} on the plateau; a bonus road "
        f"{percent(e.BONUS_BAND[0])}–{percent(e.BONUS_BAND[1])}).",
    ])


def fill(text, name, body, source):
    """The page with its part `name` written anew; raises ValueError when the markers are missing."""
    begin = f"<!-- begin {name}: written by tools/levels.py from {source} -->"
    end = f"<!-- end {name} -->"
    a, b = text.find(begin), text.find(end)
    if a < 0 or b < a:
        raise ValueError(f"has no place for the {name} (the markers \"{begin}\" and \"{end}\")")
    return text[:a + len(begin)] + "\n" + body + "\n" + text[b:]


def parts(templates, scenes, measured):
    """(name, source, body) of every generated part of the page."""
    return [
        ("kinds", "assets/data/enemies/", kinds_table(templates)),
        ("rewards", "assets/data/difficulty.json and each level's difficulty", rewards_table(scenes, measured)),
        ("prices", "assets/data/shop.json", prices_table()),
        ("curve", "the figures tools/levels_human.py and tools/levels_endless.py check", curve_rules()),
    ]


def page(text, templates, scenes, measured):
    """The page with every generated part written anew, the parts that changed and the
    places that are missing."""
    missing, changed = [], []
    for name, source, body in parts(templates, scenes, measured):
        try:
            new = fill(text, name, body, source)
        except ValueError as e:
            missing.append(str(e))
            continue
        if new != text:
            changed.append(name)
        text = new
    return text, changed, missing
