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

ROOT = Path(__file__).resolve().parent.parent
ASSETS = ROOT / "assets"
DOC = ROOT / "docs" / "levels.md"
LEVEL_MANAGER = ROOT / "game" / "core" / "level_manager.h"


def component(template, kind):
    """The fields of the first `kind` component of a template (a path under assets/),
    with the templates it uses underneath: what a scene built from it gets."""
    doc = json.loads((ASSETS / template).read_text())
    fields = component(doc["use"], kind) if "use" in doc else {}
    for c in doc.get("components", []):
        if c.get("type") == kind:
            fields = dict(fields, **{k: v for k, v in c.items() if k != "type"})
            break
    return fields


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
        toward = k.get("EndZoneSpeed", k["MoveSpeed"] * 2 / 3)
        rows.append(f"| {k['name']} (`{kind_file}`) | {number(k['MoveSpeed'])} m/s | {number(toward)} m/s "
                    f"| {k.get('HP', 1)} | {k.get('Point', 10)} |")
    player = component("templates/characters/player.json", "PlayerController")
    rows.append("")
    rows.append(f"The player runs {number(player['moveSpeed'])} m/s and catches up at "
                f"{number(player['fastChaseSpeed'])} m/s (`templates/characters/player.json`).")
    return "\n".join(rows)


def reward_constants():
    """What a won level pays: the LevelManager's REWARD_EASIEST, REWARD_HARDEST, REWARD_STEP."""
    text = LEVEL_MANAGER.read_text()
    found = dict(re.findall(r"static constexpr int (REWARD_\w+) = (\d+);", text))
    return int(found["REWARD_EASIEST"]), int(found["REWARD_HARDEST"]), int(found["REWARD_STEP"])


def scene_facts(scene):
    """A scene's LevelManager difficulty (0.25 when it states none), bonus flag and boss."""
    facts = {"difficulty": 0.25, "bonus": False, "boss": False}

    def visit(o):
        facts["boss"] |= o.get("use", "").endswith("boss/boss.json")
        for c in o.get("components", []):
            facts["boss"] |= c.get("type") == "Boss"
            if c.get("type") == "LevelManager":
                facts["difficulty"] = c.get("difficulty", facts["difficulty"])
                facts["bonus"] = c.get("BONUS_LEVEL", facts["bonus"])
        for child in o.get("children", []):
            visit(child)

    for o in json.loads((ASSETS / scene).read_text())["objects"]:
        visit(o)
    return facts


def rewards_table(scenes, measured):
    """Levels 1-20: the practised player model's measured wins and what a win pays
    (B a duel with the boss, b a bonus level)."""
    easiest, hardest, step = reward_constants()
    span = (hardest - easiest) / step
    heads, wins, pays = [], [], []
    for n in range(1, 21):
        facts = scene_facts(scenes[n - 1])
        heads.append(f"{n}" + (" b" if facts["bonus"] else " B" if facts["boss"] else ""))
        wins.append(str(math.floor(100 * measured[str(n)]["practised"] + 0.5)))
        pays.append(str(easiest + math.floor(facts["difficulty"] * span + 0.5) * step))
    return "\n".join([
        "| level | " + " | ".join(heads) + " |",
        "|---|" + "---|" * len(heads),
        "| practised wins | " + " | ".join(wins) + " |",
        "| reward | " + " | ".join(pays) + " |",
        "",
        f"(A win pays {easiest} coins at difficulty 0 and {hardest} at 1, in steps of {step}: "
        "`LevelManager::CompletionReward`.)",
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
    ]


def page(text, templates, scenes, measured):
    """The page with every generated part written anew, and the names of the parts that changed."""
    changed = []
    for name, source, body in parts(templates, scenes, measured):
        new = fill(text, name, body, source)
        if new != text:
            changed.append(name)
        text = new
    return text, changed
