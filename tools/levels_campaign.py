"""The campaign from level 7 on, one description per level (read by tools/levels.py;
docs/levels.md tells the idea of each).

Keys: level, bonus, length (z of the path's end), path [(x, z)...], crowd [{kind, count,
z, x, cols, dx, dz, facing}], truck (z) or boss {z, zone}, gates [{x, z, chance,
slideTo}], blocks/walls/spikes/chests [(x, z)], coins [(x, z, n, step)],
canals [{z, width, bridgeX}], tutorials [{x, z, text}], scenery (meadow, forest,
village, quarry, city), theme {clear, sun, sunIntensity, sunRotation, skyTop,
skyHorizon, skyAmbient, groundAmbient, grass}.

How fast each kind runs, how many hits it takes and what it pays is its own file's
(assets/data/enemies/; docs/levels.md tables them, written by tools/levels.py), the
player's speeds its template's (templates/characters/player.json). A gate with
chance 99 is always good, -1 always bad.
"""

FOREST = {"grass": "#5aa84a", "skyTop": [0.3, 0.55, 0.85, 1], "skyHorizon": [0.75, 0.88, 0.92, 1]}
SUNSET = {"grass": "#8dbf4f", "clear": [0.98, 0.62, 0.42, 1], "skyTop": [0.45, 0.42, 0.75, 1],
          "skyHorizon": [1.0, 0.72, 0.5, 1], "sun": [1.0, 0.8, 0.6, 1], "sunIntensity": 1.0,
          "sunRotation": [25, -60, 0]}
QUARRY = {"grass": "#c9b27a", "skyHorizon": [0.92, 0.88, 0.78, 1]}
CITY = {"grass": "#a3aab0", "skyTop": [0.4, 0.6, 0.9, 1]}
WINTER = {"grass": "#eef3f7", "skyTop": [0.55, 0.7, 0.9, 1], "skyHorizon": [0.9, 0.94, 0.98, 1],
          "sun": [0.95, 0.97, 1.0, 1], "groundAmbient": [0.7, 0.72, 0.78, 1]}
DUSK = {"grass": "#6fa35e", "clear": [0.45, 0.4, 0.62, 1], "skyTop": [0.3, 0.28, 0.55, 1],
        "skyHorizon": [0.98, 0.74, 0.6, 1], "sun": [1.0, 0.84, 0.7, 1], "sunIntensity": 1.0,
        "sunRotation": [28, 40, 0], "skyAmbient": [0.62, 0.6, 0.74, 1]}
GOLD = {"grass": "#9ed36a", "clear": [1.0, 0.85, 0.45, 1], "skyTop": [0.95, 0.7, 0.35, 1],
        "skyHorizon": [1.0, 0.9, 0.6, 1], "sun": [1.0, 0.9, 0.65, 1]}

LEVELS = [
    # Pick a side: a good and a bad gate stand side by side, three times; the path takes
    # the good lane, then crosses over before the next pair. Two waves of runners.
    {"level": 7, "length": 100, "truck": 140, "scenery": "meadow",
     "path": [(0, 0), (-2.4, 6), (-2.4, 22), (2.4, 32), (2.4, 58), (-2.4, 66), (-2.4, 100)],
     "crowd": [{"kind": "runner", "count": 8, "z": 26}, {"kind": "runner", "count": 8, "z": 44},
               {"kind": "brute", "count": 3, "z": 58}],
     "gates": [{"x": -2.4, "z": 12, "chance": 99}, {"x": 2.4, "z": 12, "chance": -1},
               {"x": 2.4, "z": 42, "chance": 99}, {"x": -2.4, "z": 42, "chance": -1},
               {"x": -2.4, "z": 76, "chance": 99}, {"x": 2.4, "z": 76, "chance": -1}],
     "coins": [(-2.4, 14, 5), (2.4, 44, 6), (-2.4, 80, 6)]},

    # Second weapon: a crate on the way to the cannon, and runners that come out of the
    # woods at the cannon while the boss walks up.
    {"level": 8, "length": 64, "scenery": "forest", "theme": FOREST,
     "boss": {"z": 96, "overrides": {"maxHealth": 75}},
     "blocks": [(0, 34)],
     "gates": [{"x": 0, "z": 20, "chance": 99}],
     "crowd": [{"kind": "runner", "count": 3, "z": 136, "x": -12, "cols": 3, "dx": 0.9, "facing": "cannon"}],
     "coins": [(0, 5, 8), (0, 40, 8)]},

    # Crate hop: crates across the road; the crowd hops them, the runner must blast the
    # ones in its lane before it gets there. Brutes take three hits.
    {"level": 9, "length": 100, "truck": 140, "scenery": "quarry", "theme": QUARRY,
     "path": [(0, 0), (0, 56), (-2.4, 62), (-2.4, 100)],
     "crowd": [{"kind": "runner", "count": 6, "z": 26}, {"kind": "brute", "count": 3, "z": 34},
               {"kind": "runner", "count": 6, "z": 44}],
     "blocks": [(-2.4, 32), (0, 32), (2.4, 32), (0, 50), (-2.4, 78), (0, 78)],
     "coins": [(0, 8, 6), (-2.5, 26, 4), (2.5, 26, 4), (-2.4, 84, 6)]},

    # Spike alley: spike beds in the crowd's lanes thin it, the path weaves between them,
    # and sliding gates cross the road.
    {"level": 10, "length": 104, "truck": 146, "scenery": "village",
     "path": [(0, 0), (0, 12), (-2.6, 18), (-2.6, 36), (2.6, 44), (2.6, 64), (-2.6, 72), (-2.6, 104)],
     "crowd": [{"kind": "runner", "count": 8, "z": 24}, {"kind": "brute", "count": 2, "z": 36},
               {"kind": "runner", "count": 6, "z": 42}],
     "spikes": [(2.2, 34), (-2.2, 55), (2.2, 88), (-2.2, 110)],
     "gates": [{"x": -2.4, "z": 14, "chance": 99, "slideTo": 2.4}, {"x": 2.4, "z": 66, "chance": 99, "slideTo": -2.4}],
     "coins": [(-2.6, 19, 6), (2.6, 46, 6), (-2.6, 76, 6)]},

    # Bonus: a coin shower, and chests on the verges that the path swerves past; a
    # blast on any chest opens them all and ends the run rich. A wall ends the road.
    {"level": 11, "bonus": True, "length": 90, "truck": 130, "scenery": "meadow", "theme": GOLD,
     "path": [(0, 0), (0, 40), (3, 46), (3, 56), (-3, 66), (-3, 92)],
     "walls": [(-3, 90.8)],
     "crowd": [{"kind": "runner", "count": 12, "z": 22}, {"kind": "sprinter", "count": 6, "z": 36}],
     "chests": [(6.2, 54), (-6.2, 82)],
     "gates": [{"x": -2.4, "z": 10, "chance": 99}, {"x": 2.4, "z": 10, "chance": 99}],
     "coins": [(-2.4, 4, 6), (2.4, 4, 6), (0, 30, 3), (3, 47, 5), (-3, 68, 8)]},

    # The boss takes up a shield; brutes march at the cannon, and the arena has a canal
    # in which a short shot drowns.
    {"level": 12, "length": 60, "scenery": "forest", "theme": FOREST,
     "boss": {"z": 94},
     "canals": [{"z": 69, "width": 5}],
     "gates": [{"x": -2.4, "z": 16, "chance": 99}, {"x": 2.4, "z": 16, "chance": -1}],
     "crowd": [{"kind": "brute", "count": 2, "z": 128, "x": 12, "cols": 2, "dx": 1.2, "facing": "cannon"}],
     "coins": [(0, 6, 8), (0, 44, 8)]},

    # Canal crossing: each wave of the crowd waits across water; throws that fall short
    # splash and are lost.
    {"level": 13, "length": 100, "truck": 140, "scenery": "forest", "theme": FOREST,
     "canals": [{"z": 18, "width": 7}, {"z": 62, "width": 6}],
     "crowd": [{"kind": "runner", "count": 8, "z": 26}, {"kind": "sprinter", "count": 3, "z": 36},
               {"kind": "runner", "count": 6, "z": 44}, {"kind": "brute", "count": 3, "z": 54}],
     "gates": [{"x": 2.4, "z": 14, "chance": 99, "slideTo": -2.4}, {"x": 0, "z": 56, "chance": 99}],
     "coins": [(0, 4, 6), (0, 26, 6), (0, 68, 6)]},

    # Treasure behind crates: the path runs into a crate wall with a chest behind it;
    # blast the crates and run into the chest, or clear the crowd before it escapes.
    {"level": 14, "length": 96, "truck": 136, "scenery": "quarry", "theme": QUARRY,
     "path": [(0, 0), (0, 10), (-2.6, 16), (-2.6, 96)],
     "crowd": [{"kind": "sprinter", "count": 6, "z": 24, "x": 1.0, "cols": 2, "dx": 1.6},
               {"kind": "runner", "count": 6, "z": 40, "x": 1.0, "cols": 2, "dx": 1.6},
               {"kind": "brute", "count": 2, "z": 52, "x": 1.0, "cols": 2, "dx": 1.6}],
     "blocks": [(-3.2, 88), (-2, 88), (-2.6, 89.2)],
     "chests": [(-2.6, 93)],
     "gates": [{"x": -2.4, "z": 30, "chance": 99}],
     "coins": [(0, 4, 4), (-2.6, 18, 8), (-2.6, 60, 10)]},

    # Stampede: the biggest crowd yet, all three kinds, good gates in a row and a bad
    # one sliding across between them.
    {"level": 15, "length": 110, "truck": 150, "scenery": "city", "theme": CITY,
     "crowd": [{"kind": "sprinter", "count": 6, "z": 20}, {"kind": "runner", "count": 9, "z": 28},
               {"kind": "brute", "count": 4, "z": 40}, {"kind": "runner", "count": 6, "z": 50}],
     "gates": [{"x": 0, "z": 9, "chance": 99}, {"x": -2.4, "z": 18, "chance": -1, "slideTo": 2.4},
               {"x": 0, "z": 27, "chance": 99}, {"x": -2.4, "z": 62, "chance": 99, "slideTo": 2.4}],
     "coins": [(-2.8, 6, 4), (2.8, 6, 4), (0, 60, 10)]},

    # Third weapon and the kite shield: the road to the cannon weaves between walls, and
    # runners and a brute charge the cannon from both sides.
    {"level": 16, "length": 66, "scenery": "village",
     "boss": {"z": 100},
     "path": [(0, 0), (1.8, 6), (1.8, 16), (-1.8, 20), (-1.8, 28), (1.8, 32), (1.8, 40), (-1.8, 44), (-1.8, 52), (0, 58), (0, 66)],
     "walls": [(-2.2, 12), (2.2, 24), (-2.2, 36), (2.2, 48)],
     "crowd": [{"kind": "runner", "count": 2, "z": 152, "x": -12, "cols": 2, "dx": 0.9, "facing": "cannon"},
               {"kind": "brute", "count": 1, "z": 136, "x": 12, "cols": 1, "facing": "cannon"}],
     "coins": [(1.8, 7, 6), (-1.8, 20, 5), (1.8, 32, 5), (0, 56, 6)]},

    # Bonus: a treasure road: crates in the lane to blast, chests behind crates at the
    # end, three runners ahead, and a wall that ends the run if nothing is open by then.
    {"level": 17, "bonus": True, "length": 110, "truck": 150, "scenery": "meadow", "theme": GOLD,
     "path": [(0, 0), (0, 112)],
     "crowd": [{"kind": "runner", "count": 3, "z": 44}, {"kind": "runner", "count": 3, "z": 64}],
     "walls": [(0, 110.8)],
     "blocks": [(0, 22), (0, 30), (0, 46), (-1.3, 60), (0, 60), (1.3, 60), (0, 72), (0, 82), (0, 90), (-3.2, 97.5), (3.2, 97.5), (-2, 97.5), (2, 97.5)],
     "chests": [(-3.2, 100), (3.2, 100), (-5.5, 105), (5.5, 105)],
     "coins": [(0, 4, 10), (-2.5, 34, 8), (2.5, 34, 8), (0, 64, 12)]},

    # Wall sprint: a wall blocks the road's end; every sprinter must fall before the
    # runner gets there, or before they reach the truck.
    {"level": 18, "length": 100, "truck": 150, "scenery": "city", "theme": CITY,
     "path": [(0, 0), (0, 102)],
     "walls": [(0, 100.6)],
     "crowd": [{"kind": "sprinter", "count": 10, "z": 30}, {"kind": "runner", "count": 6, "z": 44},
               {"kind": "runner", "count": 6, "z": 56}],
     "gates": [{"x": 0, "z": 12, "chance": 99}, {"x": -2.4, "z": 40, "chance": -1, "slideTo": 2.4}, {"x": 0, "z": 50, "chance": 99}],
     "coins": [(0, 2, 10), (0, 64, 10)]},

    # Winter gates: sliding gates good and bad cross the road over three canals, brutes
    # and runners behind them.
    {"level": 19, "length": 110, "truck": 150, "scenery": "forest", "theme": WINTER,
     "canals": [{"z": 14, "width": 5}, {"z": 50, "width": 5}, {"z": 86, "width": 5}],
     "crowd": [{"kind": "runner", "count": 8, "z": 22}, {"kind": "brute", "count": 4, "z": 33},
               {"kind": "runner", "count": 6, "z": 44}],
     "gates": [{"x": -2.4, "z": 10, "chance": 99, "slideTo": 2.4}, {"x": 2.4, "z": 12.5, "chance": -1, "slideTo": -2.4},
               {"x": 0, "z": 44, "chance": 60, "slideTo": 2.4}, {"x": 0, "z": 80, "chance": 99}],
     "coins": [(0, 2, 6), (0, 56, 8), (0, 92, 6)]},

    # The last duel at dusk: glaive and tower shield; a canal, walls and a crate on the
    # way, and a crowd of every kind charging the cannon.
    {"level": 20, "length": 70, "scenery": "village", "theme": DUSK,
     "boss": {"z": 112, "overrides": {"maxHealth": 75}},
     "path": [(0, 0), (0, 6), (1.8, 10), (1.8, 14), (0, 17), (0, 40), (-1.8, 42), (-1.8, 48), (0, 52), (0, 70)],
     "canals": [{"z": 24, "width": 5}],
     "walls": [(-2.2, 12), (2.2, 45)],
     "blocks": [(0, 58)],
     "gates": [{"x": 0, "z": 32, "chance": 99, "slideTo": 2.4}],
     "crowd": [{"kind": "sprinter", "count": 2, "z": 200, "x": -12, "cols": 2, "dx": 0.9, "facing": "cannon"},
               {"kind": "runner", "count": 2, "z": 160, "x": 12, "cols": 2, "dx": 0.9, "facing": "cannon"}],
     "coins": [(0, 4, 6), (0, 28, 8), (0, 62, 6)]},
]
