#!/usr/bin/env python3
"""Writes the campaign's level scenes (levels 7-20) from the compact descriptions in
tools/levels_campaign.py, the levels past 20 from tools/levels_endless.py, and the
build's list of scenes (assets/build.json).

    tools/levels.py            write assets/scenes/level_07.json ... level_220.json, build.json
                               and the figures of docs/levels.md that data files own
    tools/levels.py --check    exit 1 if a checked-in scene or figure differs from what would be written
    tools/levels.py --check --doc FILE    the same, holding FILE to the figures instead of docs/levels.md
    tools/levels.py --check --hand-made DIR    the same, holding DIR's level_01 ... level_06 to their measure

Levels 1-6 are made by hand, their difficulty too: each is held to what its measured
practised rate (assets/data/difficulty.json) gives, and the run fails when one differs.

Every level is the same frame (managers, camera rig, light, sky, interface) plus its
own run: a straight road along +z made of 10 m pieces, the path the player follows,
the crowd, the truck or the cannon and boss, and the props on the way. Scenery is
scattered beside the road from a seed of its own, so a level looks the same on every
generation. Positions are metres; the player starts at z = 0 facing +z.
"""

import functools
import json
import math
import random
import sys
from pathlib import Path
from generated import write_or_check

ROOT = Path(__file__).resolve().parent.parent
SCENES = ROOT / "assets" / "scenes"
sys.path.insert(0, str(Path(__file__).resolve().parent))

from levels_campaign import LEVELS  # noqa: E402
import levels_docs  # noqa: E402
from templates import component, scene_facts  # noqa: E402
import levels_endless  # noqa: E402

HAND_MADE = 6  # levels 1-6 are made by hand

T = "templates/"


def enemy_templates():
    """Each enemy kind's template (templates/characters/enemy_NAME.json) by the kind's
    short name, in the order of the kinds' EnemyID: a new kind is its kind file and its
    template, and the level descriptions can name it."""
    found = []
    for path in sorted((ROOT / "assets" / T / "characters").glob("enemy_*.json")):
        template = "characters/" + path.name
        kind_file = component(T + template, "EnemyController")["enemyData"]
        enemy_id = json.loads((ROOT / "assets" / kind_file).read_text())["EnemyID"]
        found.append((enemy_id, path.stem[len("enemy_"):], template))
    return {name: template for _, name, template in sorted(found)}


ENEMY_TEMPLATES = enemy_templates()


def r2(v):
    """Rounds a coordinate for compact, stable files."""
    v = round(float(v), 2)
    return int(v) if v == int(v) else v


def vec(*xs):
    return [r2(x) for x in xs]


def use(template, **over):
    o = {"use": T + template}
    o.update(over)
    return o


# --- The frame every level shares -------------------------------------------------

MEASURED = ROOT / "assets" / "data" / "difficulty.json"


@functools.lru_cache(maxsize=None)
def measured_levels():
    """What assets/data/difficulty.json keeps of each level ({} before it exists)."""
    return json.loads(MEASURED.read_text())["levels"] if MEASURED.exists() else {}


def measured_rates():
    """The practised player model's measured win rate per level number, where one is kept."""
    return {int(n): v["practised"] for n, v in measured_levels().items() if "practised" in v}


def difficulty(lv):
    """How hard a level is, 0 to 1 (its LevelManager's difficulty, which sets what a win
    pays): the share of tries a practised player loses, as measured; a level not measured
    yet takes the rate it was made for (past 20) or the difficulty its description states,
    else none (the LevelManager's middling default)."""
    n = lv["level"]
    rate = measured_rates().get(n)
    if rate is None and n >= levels_endless.FIRST:
        rate = levels_endless.target_rate(n)
    if rate is None:
        return lv.get("difficulty")
    return round(min(1.0, max(0.0, 1.0 - rate)), 2)


def frame(lv):
    theme = lv.get("theme", {})
    cam = use("levels/camera.json")
    if "clear" in theme:
        cam["components"] = [{"type": "Camera", "clearColor": theme["clear"]}]
    sun = use("levels/sun.json")
    if "sun" in theme:
        light = component("templates/levels/sun.json", "DirectionalLight")
        sun["components"] = [{"type": "DirectionalLight", "color": theme["sun"],
                              "intensity": theme.get("sunIntensity", light["intensity"])}]
    if "sunRotation" in theme:
        sun["rotation"] = theme["sunRotation"]
    sky = use("levels/sky.json")
    env = {k: theme[k] for k in ("skyTop", "skyHorizon", "skyAmbient", "groundAmbient") if k in theme}
    if env:
        sky["components"] = [dict({"type": "Environment"}, **env)]
    return [
        use("core/gamemanager.json"),
        use("core/managers.json", components=[dict(
            {"type": "LevelManager", "Level": lv["level"], "BONUS_LEVEL": bool(lv.get("bonus", False))},
            **({} if difficulty(lv) is None else {"difficulty": difficulty(lv)}))]),
        use("core/attribution.json"),
        cam,
        use("core/camera_rig.json", components=[{"type": "VirtualCamera", "follow": "/Player", "lookAt": "/Player"}]),
        sun,
        sky,
    ]


# --- The ground, the road and the scenery -----------------------------------------

def far_end(lv):
    """The last z anything stands at: the path's end, the truck or the boss."""
    return max(lv["length"], lv.get("truck", 0), lv.get("boss", {}).get("z", 0))


def ground(lv):
    """Grass from z = -20 to beyond the level's end, leaving out the canals."""
    theme = lv.get("theme", {})
    end = far_end(lv) + 40
    gaps = [(c["z"] - c.get("width", 6) / 2, c["z"] + c.get("width", 6) / 2) for c in lv.get("canals", [])]
    out = []
    z = -20.0
    pieces = []
    edges = sorted([e for g in gaps for e in g] + [end])
    start = z
    for e in edges:
        if e <= start:
            continue
        inside_gap = any(a <= start < b for a, b in gaps)
        if not inside_gap:
            pieces.append((start, e))
        start = e
    for i, (a, b) in enumerate(pieces):
        g = use("levels/ground.json", name=f"Ground {i}", position=vec(0, -0.5, (a + b) / 2), scale=vec(80, 1, b - a))
        if "grass" in theme:
            g["components"] = [{"type": "MeshRenderer", "materials": [{"name": "grass", "color": theme["grass"]}]}]
        out.append(g)
    for c in lv.get("canals", []):
        w = c.get("width", 6)
        # The water's trigger stays below the runners' feet: only what falls in is swallowed.
        out.append(use("levels/canal_bed.json", position=vec(0, -1.2, c["z"]), scale=vec(80, 1, w)))
        out.append(use("props/water.json", position=vec(0, -0.45, c["z"]), scale=vec(80 / 6, 1, w / 6)))
        out.append(use("levels/bridge.json", position=vec(c.get("bridgeX", 0), 0, c["z"]), scale=vec(1, 1, (w + 1) / 10)))
    return out


def road(lv):
    out = []
    skip = [(c["z"] - c.get("width", 6) / 2 - 0.5, c["z"] + c.get("width", 6) / 2 + 0.5) for c in lv.get("canals", [])]
    z = -5.0
    i = 0
    while z < far_end(lv) + 10:
        mid = z + 5
        if not any(a < mid < b for a, b in skip):
            out.append(use("levels/road.json", name=f"Road {i}", position=vec(0, 0, mid)))
            i += 1
        z += 10
    return out


SCENERY = {
    "meadow": ["tree", "tree", "bush", "bush", "rock", "pine"],
    "forest": ["pine", "pine", "pine", "tree", "bush", "rock"],
    "village": ["house", "tree", "bush", "lamp", "fence", "tree"],
    "quarry": ["rock", "rock", "pine", "bush", "cone"],
    "city": ["house", "lamp", "lamp", "cone", "tree"],
}


def scenery(lv):
    rnd = random.Random(lv["level"] * 7919)
    kinds = SCENERY[lv.get("scenery", "meadow")]
    out = [use("levels/flags.json", position=vec(0, 0, -1))]
    z = -6.0
    while z < far_end(lv) + 25:
        for side in (-1, 1):
            kind = rnd.choice(kinds)
            x = side * (rnd.uniform(6.5, 13) if kind != "fence" else 5.2)
            if kind == "house":
                x = side * rnd.uniform(10, 15)
            o = use(f"levels/{kind}.json", position=vec(x, 0, z + rnd.uniform(-2, 2)))
            if kind in ("tree", "pine", "bush", "rock"):
                o["scale"] = r2(rnd.uniform(0.8, 1.3))
            if kind == "house":
                o["rotation"] = vec(0, rnd.choice([0, 90, 180, 270]), 0)
            out.append(o)
        z += rnd.uniform(5, 9)
    return out


# --- The run: path, player, crowd, end --------------------------------------------

def path(lv):
    pts = lv.get("path") or [(0, 0), (0, lv["length"])]
    return {"name": "waypoints", "children": [
        {"name": f"Waypoint {i}", "position": vec(x, 0, z)} for i, (x, z) in enumerate(pts)]}


CANNON_PAST_END = 1.4  # the cannon stands this far past the path's end, where the runner takes it over


def cannon_z(lv):
    return lv["length"] + CANNON_PAST_END


def crowd(lv):
    enemies = []
    for group in lv.get("crowd", []):
        kind, count, z0 = group["kind"], group["count"], group["z"]
        # Spaced so that one burst reaches at most nine of them: the popup pool stays enough.
        cols = group.get("cols", 3)
        dx, dz = group.get("dx", 2.0), group.get("dz", 2.6)
        x0 = group.get("x", 0)
        rnd = random.Random(lv["level"] * 31 + int(z0 * 10) + count)
        for k in range(count):
            row, col = divmod(k, cols)
            in_row = min(cols, count - row * cols)
            x = x0 + (col - (in_row - 1) / 2) * dx + rnd.uniform(-0.15, 0.15)
            z = z0 + row * dz + rnd.uniform(-0.2, 0.2)
            e = use(ENEMY_TEMPLATES[kind], position=vec(x, 0, z))
            if group.get("facing") == "cannon":  # a straight run that ends in the cannon's trigger
                cz = cannon_z(lv)
                e["rotation"] = vec(0, math.degrees(math.atan2(-x, cz - z)), 0)
            enemies.append(e)
    if not enemies:
        return []
    return [{"name": "-----Enemys-----", "components": [{"type": "EnemyContainer"}], "children": enemies}]


def ending(lv):
    """The truck, or the cannon at the path's end with the boss facing it across the arena."""
    if "truck" in lv:
        return [use("weapons/truck.json", position=vec(0, 0, lv["truck"]))]
    if "boss" in lv:
        b = lv["boss"]
        cz = cannon_z(lv)
        return [
            use("cannon/cannon.json", name="Cannon", position=vec(0, 0, cz)),
            use("levels/arena.json", position=vec(0, 0.02, (cz + b["z"]) / 2 + 3), scale=vec(12, 0.02, b["z"] - cz + 10)),
            use("boss/boss_zone.json", name="Boss Zone", position=vec(0, 0, b.get("zone", b["z"] - 6))),
            use("boss/boss.json", name="Boss", position=vec(0, 0, b["z"]), rotation=vec(0, 180, 0),
                components=[dict({"type": "Boss", "healthBar": "/Canvas/Gameplay/BossHealth"}, **b.get("overrides", {}))]),
        ]
    return []


# A coin closer than this (horizontally) to an enemy's start spot touches its body: the
# crowd would pick it up in the level's first physics step, before Play.
COIN_CLEARANCE = 1.2


def off_the_crowd(x, z, spots):
    """The coin's place, moved along its row to the nearest spot clear of every enemy."""
    for dz in (0, 0.4, -0.4, 0.8, -0.8, 1.2, -1.2, 1.6, -1.6, 2.0, -2.0):
        if all(math.dist((x, z + dz), s) >= COIN_CLEARANCE for s in spots):
            return r2(z + dz)
    raise SystemExit(f"no place clear of the crowd for the coin at ({x}, {z})")


def props(lv, spots=()):
    out = []
    for g in lv.get("gates", []):
        o = use("weapons/gate_sliding.json" if "slideTo" in g else "weapons/gate.json", position=vec(g["x"], 2.5, g["z"]))
        comp = {"type": "UpgradeWall"}
        if "chance" in g:
            comp["goodUpgradeChance"] = g["chance"]
        if "slideTo" in g:
            comp["endAnimPosition"] = vec(g["slideTo"], 2.5, g["z"])
        if len(comp) > 1:
            o["components"] = [comp]
        out.append(o)
    for x, z in lv.get("blocks", []):
        out.append(use("weapons/block.json", position=vec(x, 0, z)))
    for x, z in lv.get("walls", []):
        out.append(use("weapons/wall_blocker.json", position=vec(x, 0, z)))
    for z in lv.get("wallRows", []):
        out.append(use("weapons/wall_container.json", position=vec(0, 0, z)))
    for x, z in lv.get("spikes", []):
        out.append(use("weapons/dead_zone.json", position=vec(x, 0, z)))
    for row in lv.get("coins", []):
        x0, z0, n = row[0], row[1], row[2]
        step = row[3] if len(row) > 3 else 2.4
        for k in range(n):
            z = off_the_crowd(x0, z0 + k * step, spots)
            out.append(use("props/coin.json", position=vec(x0, 0.8, z)))
    for x, z in lv.get("chests", []):
        out.append(use("props/chest.json", position=vec(x, 0, z)))
    for t in lv.get("tutorials", []):
        out.append(use("props/tutorial_trigger.json", position=vec(t["x"], 0, t["z"]),
                       components=[{"type": "TutorialPopup", "popupText": t["text"]}]))
    return out


def scene(lv):
    objects = frame(lv)
    objects += ground(lv) + road(lv) + scenery(lv)
    objects.append(path(lv))
    objects.append(use("characters/player.json", position=vec(0, 0, 0)))
    people = crowd(lv)
    spots = [(e["position"][0], e["position"][2]) for g in people for e in g["children"]]
    objects += people + ending(lv) + props(lv, spots)
    objects.append(use("ui/canvas.json"))
    return {"objects": objects}


@functools.lru_cache(maxsize=None)
def pool_amounts():
    """Copies per pool name, as the kept pool manager's template lists them."""
    pools = component("templates/core/object_pooler.json", "ObjectPoolManager")["pools"]
    return {p["pool"]: p["amount"] for p in pools}


def burst_budget(lv, doc):
    """The pools' limits for one burst, as the build check counts them: enemies and coins
    within a bomb's range of any one of them, at their places in the scene."""
    rng = component("templates/weapons/explosive.json", "ExplosiveItem")["explosiveRange"]
    enemies, coins = [], []
    for o in doc["objects"]:
        if o.get("name") == "-----Enemys-----":
            enemies = [e["position"] for e in o["children"]]
        elif o.get("use", "").endswith("props/coin.json"):
            coins.append(o["position"][:1] + [0] + o["position"][2:])
    pts = enemies + coins
    near = lambda c, group: sum(1 for p in group if math.dist([p[0], 0, p[2]], [c[0], 0, c[2]]) <= rng)
    most_e = max((near(c, enemies) for c in pts), default=0)
    most_c = max((near(c, coins) for c in pts), default=0)
    return most_e, most_c


def dump(doc):
    """One object a line: small diffs, and a level still reads top to bottom."""
    lines = ['{ "objects": [']
    objs = doc["objects"]
    for i, o in enumerate(objs):
        lines.append("  " + json.dumps(o, separators=(", ", ": ")) + ("," if i + 1 < len(objs) else ""))
    lines.append("] }")
    return "\n".join(lines) + "\n"


def hand_made_drift(scenes):
    """The hand-made levels (1-6) in folder `scenes` whose difficulty is not what their
    measured rate gives: they state it by hand, so it is held to the measure here."""
    out = []
    for n in range(1, HAND_MADE + 1):
        path = Path(scenes) / f"level_{n:02d}.json"
        rate = measured_rates().get(n)
        if rate is None or not path.exists():
            continue
        stated = scene_facts(path)["difficulty"]
        want = difficulty({"level": n, "difficulty": stated})
        if stated != want:
            out.append(f"{path.name}: LevelManager difficulty {stated} but {MEASURED.name} gives {want} "
                       f"(1 - the practised rate {rate}); write {want} in the scene")
    return out


def main(argv):
    check = "--check" in argv
    files = []
    drift = hand_made_drift(Path(argv[argv.index("--hand-made") + 1]) if "--hand-made" in argv else SCENES)
    for line in drift:
        print(line)
    every = LEVELS + levels_endless.levels()
    for lv in every:
        doc = scene(lv)
        e, c = burst_budget(lv, doc)
        pools = pool_amounts()
        if e + c > pools["popup"] or e > pools["hit_effect"] or c > pools["coin_burst"]:
            print(f"level {lv['level']}: one burst reaches {e} enemies and {c} coins (popups: {pools['popup']}, "
                  f"hit effects: {pools['hit_effect']}, coin bursts: {pools['coin_burst']})")
        files.append((SCENES / f"level_{lv['level']:02d}.json", dump(doc)))
    names = [f"scenes/level_{n:02d}.json" for n in range(1, HAND_MADE + 1)] + \
        [f"scenes/level_{lv['level']:02d}.json" for lv in every]
    build = ('{ "scenes": [\n' + ",\n".join(f'  "{n}"' for n in names) +
             f'\n], "repeatFrom": {levels_endless.REPEAT_FROM} }}\n')
    files.append((ROOT / "assets" / "build.json", build))
    doc = Path(argv[argv.index("--doc") + 1]) if "--doc" in argv else levels_docs.DOC
    try:
        text, changed, missing = levels_docs.page(doc.read_text(), [T + t for t in ENEMY_TEMPLATES.values()],
                                                  json.loads(build)["scenes"], measured_levels())
    except (OSError, KeyError, ValueError) as e:
        print(f"{doc}: {e}")
        return 1
    if check and changed:
        print(f"{doc}: " + ", ".join(f"the {name} differ from what their files say" for name in changed))
    for problem in missing:
        print(f"{doc}: {problem}")
    files.append((doc, text))
    return write_or_check(files, check, "tools/levels.py") or (1 if missing or drift else 0)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
