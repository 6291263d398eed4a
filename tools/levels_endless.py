"""The levels past 20, made from the campaign's building blocks (read by tools/levels.py).

Every level N from 21 to LAST gets a description in the form of tools/levels_campaign.py,
drawn from a generator seeded by N and its variant (tools/levels_endless_variants.json,
written by tools/levels_prove.py: the first variant that the perfect bot wins and an idle
player loses). Nothing here is random at play time: the scenes are written ahead and
checked in, like the campaign's.

Kinds rotate: a boss duel on every fourth level, a bonus road on levels ending in 7,
runs to the truck between them; settings rotate through the campaign's sceneries and
skies. Difficulty climbs from the campaign's end to a plateau at level PLATEAU (see
difficulty()); the level after a duel is a lighter one.
"""

import json
import random
from pathlib import Path

from levels_campaign import FOREST, SUNSET, QUARRY, CITY, WINTER, DUSK, GOLD

FIRST, LAST = 21, 220
PLATEAU = 60
# After LAST the campaign plays levels PLATEAU + 1 ... LAST again, its numbers still
# counting: build.json's "repeatFrom" is the build index of level PLATEAU + 1. The
# stretch is a whole number of 20 levels, so a repeated level keeps the kind of its
# place (a duel on every fourth, a bonus on those ending in 7).
REPEAT_FROM = PLATEAU
assert (LAST - REPEAT_FROM) % 20 == 0
VARIANTS = Path(__file__).resolve().parent / "levels_endless_variants.json"

SETTINGS = [
    ("meadow", None), ("forest", FOREST), ("quarry", QUARRY), ("village", None),
    ("city", CITY), ("forest", WINTER), ("village", DUSK), ("meadow", SUNSET),
]


def difficulty(n):
    """0 at the campaign's end, 1 on the plateau; lighter after every duel."""
    d = min(1.0, (n - FIRST + 1) / (PLATEAU - FIRST + 1))
    if n % 4 == 1:
        d -= 0.3
    return max(0.0, d)


# The practised player model's win rate the levels aim at: this at the campaign's end,
# falling to the plateau's, and this much more in the lighter level after a duel.
TARGET_START, TARGET_PLATEAU, LIGHTER_AFTER_DUEL = 0.9, 0.5, 0.2
# A level is served when its measured rate is this far below or above its target,
# never under the floor; a bonus road within its own band.
BAND_BELOW, BAND_ABOVE, BAND_FLOOR = 0.2, 0.25, 0.3
BONUS_BAND = (0.5, 1.0)


def target_rate(n):
    """How often the practised player model should win level n: from TARGET_START at
    level 21 down to TARGET_PLATEAU on the plateau, and more often in the lighter level
    after a duel."""
    t = TARGET_START - (TARGET_START - TARGET_PLATEAU) * min(1.0, (n - FIRST + 1) / (PLATEAU - FIRST + 1))
    return min(1.0, t + LIGHTER_AFTER_DUEL) if n % 4 == 1 else t


def rate_band(n):
    """The rates a level is served with: near its target, never below about a third. A
    bonus road is a breather that pays: a practised player wins it more often than not
    (a new one may still lose it: its crates end the run)."""
    if kind_of(n) == "bonus":
        return BONUS_BAND
    t = target_rate(n)
    return max(BAND_FLOOR, t - BAND_BELOW), min(1.0, t + BAND_ABOVE)


def kind_of(n):
    if n % 4 == 0:
        return "boss"
    if n % 10 == 7:
        return "bonus"
    return "run"


def setting(n, lv):
    scenery, theme = SETTINGS[(n // 2) % len(SETTINGS)]
    lv["scenery"] = scenery
    if theme:
        lv["theme"] = theme


def crowd_run(n, d, rnd):
    """A run to the truck: waves of the three kinds, gates, and now and then canals,
    crates in the lane or a wall across the road's end (a race: the crowd must fall first)."""
    length = rnd.choice([100, 104, 110])
    lv = {"level": n, "length": length, "truck": length + 40}
    total = int(round(13 + 12 * d + rnd.uniform(-1.5, 1.5)))
    waves = 2 + int(round(2 * d * rnd.uniform(0.6, 1.0)))
    kinds = ["runner"] * 6 + ["sprinter"] * int(1 + 4 * d) + ["brute"] * int(1 + 3 * d)
    crowd, z = [], rnd.uniform(22, 28)
    left = total
    for w in range(waves):
        count = left if w == waves - 1 else max(3, int(round(total / waves + rnd.uniform(-2, 2))))
        count = max(2, min(count, left, 9))
        left -= count
        kind = rnd.choice(kinds) if w > 0 else "runner"
        crowd.append({"kind": kind, "count": count, "z": round(z, 1)})
        z += rnd.uniform(9, 13)
    lv["crowd"] = crowd
    gates = [{"x": 0, "z": 10, "chance": 99}]
    if d < 0.5:
        gates.append({"x": 0, "z": round(z - 4, 1), "chance": 99})
    if d > 0.25:
        gates.append({"x": -2.4, "z": 18, "chance": -1, "slideTo": 2.4})
    if d > 0.6 and rnd.random() < 0.5:
        # A second bad gate, never a gate of chance: a proven level must not hang on a draw.
        gates.append({"x": 2.4, "z": round(z + 6, 1), "chance": -1, "slideTo": -2.4})
    lv["gates"] = gates
    flavour = rnd.choice(["canals", "crates", "wall", "plain"]) if d > 0.15 else rnd.choice(["plain", "crates"])
    if flavour == "canals":
        lv["canals"] = [{"z": 16, "width": rnd.choice([5, 6])}]
        if d > 0.5:
            lv["canals"].append({"z": round(z + 14, 1), "width": 5})
    elif flavour == "crates":
        lv["blocks"] = [(0, round(z + 8 + 14 * k, 1)) for k in range(1 + int(2 * d)) if z + 8 + 14 * k < length - 6]
    elif flavour == "wall":
        lv["path"] = [(0, 0), (0, length + 2)]
        lv["walls"] = [(0, length + 0.6)]
        lv["truck"] = length + 50
    if d < 0.4:
        lv["spikes"] = [(2.2, round(z - 12, 1)), (-2.2, round(z + 2, 1))]
    lv["coins"] = [(0, 3, 6), (0, round(z + 2, 1), 8)]
    return lv


def duel(n, d, rnd):
    """A cannon and its boss, runners out of the woods at the cannon, and on the way a
    crate, a canal or a gate."""
    length = rnd.choice([60, 64, 66])
    boss_z = length + rnd.choice([30, 32, 36])
    lv = {"level": n, "length": length, "boss": {"z": boss_z, "overrides": {"maxHealth": 75 if d < 0.5 else 100}}}
    kind = rnd.choice(["runner", "runner", "sprinter", "brute"]) if d > 0.3 else "runner"
    count = 2 if kind != "brute" else 1
    if d > 0.7:
        count += 1
    side = rnd.choice([-12, 12])
    lv["crowd"] = [{"kind": kind, "count": count, "z": boss_z + rnd.choice([40, 44, 48]) + (10 if kind == "sprinter" else 0),
                    "x": side, "cols": count, "dx": 0.9, "facing": "cannon"}]
    on_way = rnd.choice(["crate", "canal", "gate"])
    if on_way == "crate":
        lv["blocks"] = [(0, round(length * 0.5, 1))]
    elif on_way == "canal":
        lv["canals"] = [{"z": round(length * 0.35, 1), "width": 5}]
    lv["gates"] = [{"x": 0, "z": 18, "chance": 99}]
    lv["coins"] = [(0, 5, 8), (0, round(length * 0.6, 1), 6)]
    return lv


def bonus(n, d, rnd):
    """A golden road: crates in the lane, runners ahead, chests behind crates at the
    end and a wall across the road: open a chest before the wall."""
    length = rnd.choice([96, 100, 104])
    lv = {"level": n, "bonus": True, "length": length, "truck": length + 40, "theme": GOLD,
          "path": [(0, 0), (0, length + 2)], "walls": [(0, length + 0.8)]}
    lanes = [(0, z) for z in range(22, length - 20, rnd.choice([12, 14, 16]))]
    end = length - 12.5
    lv["blocks"] = lanes + [(-3.2, end), (3.2, end), (-2, end), (2, end), (0, end)]
    lv["chests"] = [(-3.2, end + 2.5), (3.2, end + 2.5)]
    lv["crowd"] = [{"kind": "runner", "count": 3 + int(3 * d), "z": 40}, {"kind": "runner", "count": 3, "z": 62}]
    lv["coins"] = [(0, 4, 10), (-2.5, 30, 6), (2.5, 30, 6)]
    return lv


def variants():
    return {int(k): v for k, v in json.loads(VARIANTS.read_text()).items()} if VARIANTS.exists() else {}


def level(n, variant=0):
    rnd = random.Random(n * 1009 + variant * 7)
    d = difficulty(n)
    make = {"boss": duel, "bonus": bonus, "run": crowd_run}[kind_of(n)]
    lv = make(n, d, rnd)
    if "theme" not in lv:
        setting(n, lv)
    else:
        lv["scenery"] = "meadow"
    return lv


def levels():
    chosen = variants()
    return [level(n, chosen.get(n, 0)) for n in range(FIRST, LAST + 1)]
