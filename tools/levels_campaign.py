"""The campaign from level 7 on, one description per level (read by tools/levels.py;
docs/levels.md tells the idea of each).

Keys: level, bonus, length (z of the path's end), path [(x, z)...], crowd [{kind, count,
z, x, cols, dx, dz, facing}], truck (z) or boss {z, zone}, gates [{x, z, chance,
slideTo}], blocks/walls/spikes/chests [(x, z)], wallRows [z], coins [(x, z, n, step)],
canals [{z, width, bridgeX}], tutorials [{x, z, text}], scenery (meadow, forest,
village, quarry, city), theme {clear, sun, sunIntensity, sunRotation, skyTop,
skyHorizon, skyAmbient, groundAmbient, grass}.

Runners run 4 m/s, sprinters 5.5, brutes 3.2 (three hits); the player runs 7 and
catches up at 12. A gate with chance 99 is always good, -1 always bad.
"""

FOREST = {"grass": "#5aa84a", "skyTop": [0.3, 0.55, 0.85, 1], "skyHorizon": [0.75, 0.88, 0.92, 1]}
SUNSET = {"grass": "#8dbf4f", "clear": [0.98, 0.62, 0.42, 1], "skyTop": [0.45, 0.42, 0.75, 1],
          "skyHorizon": [1.0, 0.72, 0.5, 1], "sun": [1.0, 0.8, 0.6, 1], "sunIntensity": 1.0,
          "sunRotation": [25, -60, 0]}
QUARRY = {"grass": "#c9b27a", "skyHorizon": [0.92, 0.88, 0.78, 1]}
CITY = {"grass": "#a3aab0", "skyTop": [0.4, 0.6, 0.9, 1]}
WINTER = {"grass": "#eef3f7", "skyTop": [0.55, 0.7, 0.9, 1], "skyHorizon": [0.9, 0.94, 0.98, 1],
          "sun": [0.95, 0.97, 1.0, 1], "groundAmbient": [0.7, 0.72, 0.78, 1]}
DUSK = {"grass": "#5d8f5a", "clear": [0.35, 0.3, 0.55, 1], "skyTop": [0.2, 0.18, 0.42, 1],
        "skyHorizon": [0.85, 0.5, 0.55, 1], "sun": [1.0, 0.7, 0.6, 1], "sunIntensity": 0.9,
        "sunRotation": [20, 40, 0], "skyAmbient": [0.5, 0.45, 0.65, 1]}
GOLD = {"grass": "#9ed36a", "clear": [1.0, 0.85, 0.45, 1], "skyTop": [0.95, 0.7, 0.35, 1],
        "skyHorizon": [1.0, 0.9, 0.6, 1], "sun": [1.0, 0.9, 0.65, 1]}

LEVELS = [
    # Pick a side: a good and a bad gate stand side by side, twice; the path takes the
    # good lane first and crosses over to the other side before the second pair.
    {"level": 7, "length": 42, "truck": 80, "scenery": "meadow",
     "path": [(0, 0), (-2.4, 6), (-2.4, 18), (2.4, 28), (2.4, 42)],
     "crowd": [{"kind": "runner", "count": 10, "z": 24, "cols": 5, "dx": 1.3}],
     "gates": [{"x": -2.4, "z": 11, "chance": 99}, {"x": 2.4, "z": 11, "chance": -1},
               {"x": 2.4, "z": 33, "chance": 99}, {"x": -2.4, "z": 33, "chance": -1}],
     "coins": [(-2.4, 7, 5), (2.4, 30, 5)]},

    # First duel of the second weapon: sprinters charge the cannon ahead of the boss.
    {"level": 8, "length": 30, "scenery": "forest", "theme": FOREST,
     "boss": {"z": 60},
     "crowd": [{"kind": "sprinter", "count": 3, "z": 78, "x": -9, "cols": 3, "dx": 0.9, "facing": "cannon"}],
     "coins": [(0, 5, 6, 1.6)]},

    # Crate hop: crates across the road; the crowd hops them, the runner must blast the
    # one in its lane before it gets there. Brutes take three hits.
    {"level": 9, "length": 44, "truck": 84, "scenery": "quarry", "theme": QUARRY,
     "crowd": [{"kind": "runner", "count": 6, "z": 22, "cols": 3}, {"kind": "brute", "count": 3, "z": 28, "cols": 3, "dx": 1.8}],
     "blocks": [(-2.4, 16), (0, 16), (2.4, 16), (0, 34), (-2, 40), (2, 40)],
     "coins": [(0, 36, 3), (-2.5, 20, 4), (2.5, 20, 4)]},

    # Spike alley: spike beds in the crowd's lanes thin it, the path weaves between them,
    # and the first sliding gate crosses the road.
    {"level": 10, "length": 46, "truck": 86, "scenery": "village",
     "path": [(0, 0), (0, 12), (-2.6, 18), (-2.6, 30), (2.6, 36), (2.6, 46)],
     "crowd": [{"kind": "runner", "count": 8, "z": 24, "cols": 4}, {"kind": "brute", "count": 2, "z": 30, "dx": 2.4}],
     "spikes": [(2.2, 24), (-2.2, 42), (1.5, 54), (-1.5, 62)],
     "gates": [{"x": -2.4, "z": 14, "chance": 99, "slideTo": 2.4}],
     "coins": [(-2.6, 19, 6), (2.6, 37, 6)]},

    # Bonus: a coin shower, and chests on the verges that the path swerves past; a
    # blast on any chest opens them all and ends the run rich.
    {"level": 11, "bonus": True, "length": 44, "truck": 80, "scenery": "meadow", "theme": GOLD,
     "path": [(0, 0), (0, 14), (3, 20), (3, 28), (-3, 34), (-3, 44)],
     "crowd": [{"kind": "runner", "count": 12, "z": 22, "cols": 6, "dx": 1.1}],
     "chests": [(6.2, 32), (-6.2, 42)],
     "gates": [{"x": -2.4, "z": 10, "chance": 99}, {"x": 2.4, "z": 10, "chance": 99}],
     "coins": [(-1.5, 4, 8, 1.4), (1.5, 4, 8, 1.4), (3, 21, 5, 1.4), (-3, 35, 6, 1.4)]},

    # The boss takes up a shield; brutes march at the cannon across a canal, and a short
    # shot drowns in it.
    {"level": 12, "length": 30, "scenery": "forest", "theme": FOREST,
     "boss": {"z": 64},
     "canals": [{"z": 46, "width": 6}],
     "crowd": [{"kind": "brute", "count": 2, "z": 66, "x": 9, "cols": 2, "dx": 1.2, "facing": "cannon"}],
     "coins": [(0, 6, 8, 1.6)]},

    # Canal crossing: the crowd is across the water; throws that fall short splash.
    {"level": 13, "length": 40, "truck": 84, "scenery": "forest", "theme": FOREST,
     "canals": [{"z": 18, "width": 7}],
     "crowd": [{"kind": "runner", "count": 8, "z": 26, "cols": 4}, {"kind": "sprinter", "count": 3, "z": 32, "cols": 3}],
     "gates": [{"x": 2.4, "z": 14, "chance": 99, "slideTo": -2.4}],
     "coins": [(0, 4, 6, 1.5), (0, 24, 6)]},

    # Treasure behind crates: the path runs into a crate wall with a chest behind it;
    # blast the crates and run into the chest, or clear the sprinters before they escape.
    {"level": 14, "length": 44, "truck": 82, "scenery": "quarry", "theme": QUARRY,
     "path": [(0, 0), (0, 10), (-2.6, 16), (-2.6, 44)],
     "crowd": [{"kind": "sprinter", "count": 6, "z": 24, "x": 1.8, "cols": 2, "dx": 1.2}],
     "blocks": [(-3.2, 37), (-2, 37), (-2.6, 38.2)],
     "chests": [(-2.6, 42)],
     "coins": [(0, 4, 4, 1.5), (-2.6, 18, 8, 1.5)]},

    # Stampede: the biggest crowd yet, all three kinds, two good gates in a row and a bad
    # one sliding across between them.
    {"level": 15, "length": 48, "truck": 92, "scenery": "city", "theme": CITY,
     "crowd": [{"kind": "sprinter", "count": 6, "z": 20, "cols": 6, "dx": 1.1}, {"kind": "runner", "count": 12, "z": 24, "cols": 6, "dx": 1.1},
               {"kind": "brute", "count": 4, "z": 30, "cols": 4, "dx": 1.6}],
     "gates": [{"x": 0, "z": 9, "chance": 99}, {"x": -2.4, "z": 18, "chance": -1, "slideTo": 2.4},
               {"x": 0, "z": 27, "chance": 99}],
     "coins": [(-2.8, 10, 8, 1.4), (2.8, 10, 8, 1.4)]},

    # Third boss, third weapon and the kite shield: a mixed charge of runners and a brute
    # comes first, between wall pieces that narrow the road.
    {"level": 16, "length": 34, "scenery": "village",
     "boss": {"z": 68},
     "path": [(0, 0), (1.8, 6), (1.8, 12), (-1.8, 16), (-1.8, 20), (1.8, 24), (1.8, 28), (0, 34)],
     "walls": [(-2.2, 10), (2.2, 18), (-2.2, 26)],
     "crowd": [{"kind": "runner", "count": 3, "z": 84, "x": -10, "cols": 3, "dx": 0.9, "facing": "cannon"},
               {"kind": "brute", "count": 1, "z": 80, "x": 10, "cols": 1, "facing": "cannon"}],
     "coins": [(0, 4, 6, 1.5), (0, 16, 5, 1.5)]},

    # Bonus: a chest garden at the end of the road behind crates, and a wall that ends the
    # run if nothing is open by then.
    {"level": 17, "bonus": True, "length": 40, "scenery": "meadow", "theme": GOLD,
     "walls": [(0, 40.8)],
     "blocks": [(-3.2, 31.5), (3.2, 31.5), (-2, 31.5), (2, 31.5)],
     "chests": [(-3.2, 34), (3.2, 34), (-5.5, 38), (5.5, 38)],
     "coins": [(0, 4, 10, 1.4), (-2.5, 18, 6, 1.4), (2.5, 18, 6, 1.4)]},

    # Wall sprint: a wall blocks the road at the end; the sprinters must all fall before
    # the runner gets there.
    {"level": 18, "length": 50, "truck": 96, "scenery": "city", "theme": CITY,
     "walls": [(0, 50.6)],
     "crowd": [{"kind": "sprinter", "count": 10, "z": 22, "cols": 5, "dx": 1.2}],
     "gates": [{"x": 0, "z": 12, "chance": 99}],
     "coins": [(0, 2, 10, 1.4), (0, 30, 8, 1.4)]},

    # Winter gates: sliding gates good and bad cross the road over two canals, brutes
    # and runners behind them.
    {"level": 19, "length": 50, "truck": 96, "scenery": "forest", "theme": WINTER,
     "canals": [{"z": 14, "width": 5}, {"z": 36, "width": 5}],
     "crowd": [{"kind": "runner", "count": 8, "z": 22, "cols": 4}, {"kind": "brute", "count": 4, "z": 28, "cols": 4, "dx": 1.6}],
     "gates": [{"x": -2.4, "z": 10, "chance": 99, "slideTo": 2.4}, {"x": 2.4, "z": 10, "chance": -1, "slideTo": -2.4},
               {"x": 0, "z": 30, "chance": 60, "slideTo": 2.4}],
     "coins": [(0, 2, 6, 1.5), (0, 40, 6, 1.5)]},

    # The last duel at dusk: glaive and tower shield, a crowd of every kind charging the
    # cannon, walls and a canal on the way.
    {"level": 20, "length": 34, "scenery": "village", "theme": DUSK,
     "boss": {"z": 70},
     "canals": [{"z": 20, "width": 5}],
     "path": [(0, 0), (0, 6), (1.8, 10), (1.8, 14), (0, 17), (0, 34)],
     "walls": [(-2.2, 12)],
     "crowd": [{"kind": "sprinter", "count": 3, "z": 90, "x": -10, "cols": 3, "dx": 0.9, "facing": "cannon"},
               {"kind": "runner", "count": 3, "z": 80, "x": 10, "cols": 3, "dx": 0.9, "facing": "cannon"},
               {"kind": "brute", "count": 1, "z": 72, "x": -8, "cols": 1, "facing": "cannon"}],
     "coins": [(0, 4, 6, 1.5), (0, 26, 5, 1.5)]},
]
