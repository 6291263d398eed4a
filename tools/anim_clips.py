#!/usr/bin/env python3
"""Writes the figures', the truck's and the cannon's keyframe clips as JSON under
assets/animation/clips/. The clips are checked in; run this again after changing a pose:

    tools/anim_clips.py            # writes every clip
    tools/anim_clips.py --check    # exits 1 if a checked-in clip differs from what this writes

Conventions of the rig (assets/rigs/): the model faces +Z, +X is its right. Limbs hang
along -Y, so a positive X angle swings a limb backward and tilts an upright bone (spine,
chest, head) forward; a positive Z angle swings a right limb outward (a left one inward).
Values are offsets from the rest pose. Poses are exaggerated on purpose: a figure is a
thumb tall on a phone.
"""
import json
import math
import pathlib
import sys

from generated import write_or_check

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUT = ROOT / "assets" / "animation" / "clips"


def keys(*pairs):
    """keys((t, [x, y, z]), ...) -> [[t, [x, y, z]], ...] with rounded numbers."""
    return [[round(t, 4), [round(v, 3) for v in value]] for t, value in pairs]


def cycle(n, f):
    """n + 1 evenly spaced keys of f(phase) over one loop, phase in 0..1; the last equals the first."""
    pts = [(i / n, f(i / n)) for i in range(n)]
    pts.append((1.0, f(0.0)))
    return keys(*pts)


def wave(phase, amp, offset=0.0, shift=0.0, freq=1):
    return offset + amp * math.sin(2 * math.pi * (freq * phase + shift))


def clip(length, loop, bones, root=None, events=None, interpolation="smooth"):
    c = {"length": length, "loop": loop, "interpolation": interpolation, "bones": bones}
    if root:
        c["rootMotion"] = root
    if events:
        c["events"] = events
    return c


def rot(k):
    return {"rotation": k}


# ---------------------------------------------------------------- figures

def idle():
    return clip(2.0, True, {
        "chest": rot(cycle(4, lambda p: [wave(p, 3), 0, 0])),
        "head": rot(cycle(4, lambda p: [wave(p, -2, shift=0.1), wave(p, 6, freq=1), 0])),
        "upperArm.R": rot(cycle(4, lambda p: [wave(p, 4), 0, 8 + wave(p, 3)])),
        "upperArm.L": rot(cycle(4, lambda p: [wave(p, 4), 0, -8 - wave(p, 3)])),
        "lowerArm.R": rot(keys((0, [-15, 0, 0]))),
        "lowerArm.L": rot(keys((0, [-15, 0, 0]))),
        "pelvis": {"position": cycle(4, lambda p: [0, wave(p, 0.012, shift=0.25), 0])},
    })


def run(length=0.5, stride=50, arm=55, lean=14, bounce=0.07, heavy=False):
    """One stride each side; at speed 1 a figure covers about 3 m/s with it."""
    def leg(side):
        s = 1 if side == "R" else -1
        return rot(cycle(8, lambda p: [wave(p, stride * s), 0, 0]))

    def knee(side):
        shift = 0.0 if side == "R" else 0.5
        # The knee folds while the leg swings back and through, straightens on the way forward.
        return rot(cycle(8, lambda p: [max(0.0, wave(p, 85, shift=shift + 0.05)) + 8, 0, 0]))

    def shoulder(side):
        s = -1 if side == "R" else 1
        out = 10 if side == "R" else -10
        return rot(cycle(8, lambda p: [wave(p, arm * s), 0, out]))

    bones = {
        "upperLeg.R": leg("R"), "upperLeg.L": leg("L"),
        "lowerLeg.R": knee("R"), "lowerLeg.L": knee("L"),
        "upperArm.R": shoulder("R"), "upperArm.L": shoulder("L"),
        "lowerArm.R": rot(keys((0, [-80, 0, 0]))),
        "lowerArm.L": rot(keys((0, [-80, 0, 0]))),
        "spine": rot(cycle(8, lambda p: [lean, wave(p, 10), 0])),
        "head": rot(cycle(8, lambda p: [-lean * 0.6, wave(p, -6), 0])),
        # Two bounces per cycle: one per footfall.
        "pelvis": {"position": cycle(8, lambda p: [0, bounce * abs(math.sin(2 * math.pi * p)), 0]),
                   "rotation": cycle(8, lambda p: [0, wave(p, -8), 0])},
    }
    if heavy:
        # The boss runs with the sword held out to the side and the shield up.
        bones["upperArm.R"] = rot(cycle(8, lambda p: [wave(p, -20) - 20, 0, 35]))
        bones["lowerArm.R"] = rot(keys((0, [-50, 0, 0])))
        bones["upperArm.L"] = rot(keys((0, [-50, 0, -20])))
        bones["lowerArm.L"] = rot(keys((0, [-70, 0, 0])))
    return clip(length, True, bones)


def fire():
    """The throw: wind up behind the head, whip forward, follow through."""
    return clip(0.55, False, {
        "upperArm.R": rot(keys((0, [0, 0, 10]), (0.3, [150, 0, 25]), (0.55, [-110, 0, 10]), (1, [-20, 0, 10]))),
        "lowerArm.R": rot(keys((0, [-15, 0, 0]), (0.3, [-100, 0, 0]), (0.55, [-5, 0, 0]), (1, [-20, 0, 0]))),
        "upperArm.L": rot(keys((0, [0, 0, -10]), (0.3, [-80, 0, -20]), (0.55, [30, 0, -30]), (1, [0, 0, -10]))),
        "chest": rot(keys((0, [0, 0, 0]), (0.3, [-12, 40, 0]), (0.55, [22, -35, 0]), (1, [5, -5, 0]))),
        "spine": rot(keys((0, [0, 0, 0]), (0.3, [-8, 15, 0]), (0.55, [15, -15, 0]), (1, [0, 0, 0]))),
        "upperLeg.L": rot(keys((0, [0, 0, 0]), (0.3, [-30, 0, 0]), (0.55, [-35, 0, 0]), (1, [-10, 0, 0]))),
        "lowerLeg.L": rot(keys((0, [0, 0, 0]), (0.3, [20, 0, 0]), (0.55, [15, 0, 0]), (1, [5, 0, 0]))),
        "upperLeg.R": rot(keys((0, [0, 0, 0]), (0.55, [25, 0, 0]), (1, [5, 0, 0]))),
        "pelvis": {"position": keys((0, [0, 0, 0]), (0.3, [0, -0.06, 0]), (0.55, [0, 0.03, 0]), (1, [0, 0, 0]))},
    })


def run_to_idle():
    """Skidding to a stop: lean back, arms thrown forward, settle."""
    return clip(0.6, False, {
        "spine": rot(keys((0, [14, 0, 0]), (0.3, [-18, 0, 0]), (0.7, [4, 0, 0]), (1, [0, 0, 0]))),
        "upperLeg.R": rot(keys((0, [-45, 0, 0]), (0.3, [-35, 0, 0]), (1, [0, 0, 0]))),
        "lowerLeg.R": rot(keys((0, [30, 0, 0]), (0.3, [10, 0, 0]), (1, [0, 0, 0]))),
        "upperLeg.L": rot(keys((0, [35, 0, 0]), (0.3, [20, 0, 0]), (1, [0, 0, 0]))),
        "lowerLeg.L": rot(keys((0, [60, 0, 0]), (0.3, [40, 0, 0]), (1, [0, 0, 0]))),
        "upperArm.R": rot(keys((0, [40, 0, 10]), (0.3, [-70, 0, 20]), (1, [0, 0, 8]))),
        "upperArm.L": rot(keys((0, [-40, 0, -10]), (0.3, [-70, 0, -20]), (1, [0, 0, -8]))),
        "pelvis": {"position": keys((0, [0, 0, 0]), (0.3, [0, -0.1, 0]), (1, [0, 0, 0]))},
    })


def charge():
    """Loading the cannon (2.27 s): stoop for a ball, heave it up, shove it into the barrel."""
    return clip(2.27, False, {
        "spine": rot(keys((0, [0, 0, 0]), (0.2, [55, 0, 0]), (0.35, [55, 0, 0]), (0.55, [-10, 0, 0]),
                          (0.75, [25, 0, 0]), (0.85, [30, 0, 0]), (1, [0, 0, 0]))),
        "upperLeg.R": rot(keys((0, [0, 0, 0]), (0.2, [-60, 0, 0]), (0.35, [-60, 0, 0]), (0.55, [0, 0, 0]),
                               (0.75, [25, 0, 0]), (1, [0, 0, 0]))),
        "upperLeg.L": rot(keys((0, [0, 0, 0]), (0.2, [-60, 0, 0]), (0.35, [-60, 0, 0]), (0.55, [0, 0, 0]),
                               (0.75, [-35, 0, 0]), (1, [0, 0, 0]))),
        "lowerLeg.R": rot(keys((0, [0, 0, 0]), (0.2, [90, 0, 0]), (0.35, [90, 0, 0]), (0.55, [0, 0, 0]), (1, [0, 0, 0]))),
        "lowerLeg.L": rot(keys((0, [0, 0, 0]), (0.2, [90, 0, 0]), (0.35, [90, 0, 0]), (0.55, [0, 0, 0]),
                               (0.75, [30, 0, 0]), (1, [0, 0, 0]))),
        "upperArm.R": rot(keys((0, [0, 0, 10]), (0.2, [-40, 0, 15]), (0.35, [-40, 0, 15]), (0.55, [-150, 0, 10]),
                               (0.75, [-95, 0, 10]), (0.85, [-90, 0, 10]), (1, [0, 0, 10]))),
        "upperArm.L": rot(keys((0, [0, 0, -10]), (0.2, [-40, 0, -15]), (0.35, [-40, 0, -15]), (0.55, [-150, 0, -10]),
                               (0.75, [-95, 0, -10]), (0.85, [-90, 0, -10]), (1, [0, 0, -10]))),
        "lowerArm.R": rot(keys((0, [-10, 0, 0]), (0.55, [-40, 0, 0]), (0.75, [-5, 0, 0]), (1, [-10, 0, 0]))),
        "lowerArm.L": rot(keys((0, [-10, 0, 0]), (0.55, [-40, 0, 0]), (0.75, [-5, 0, 0]), (1, [-10, 0, 0]))),
        "pelvis": {"position": keys((0, [0, 0, 0]), (0.2, [0, -0.35, -0.1]), (0.35, [0, -0.35, -0.1]),
                                    (0.55, [0, 0.05, 0]), (0.75, [0, -0.05, 0.1]), (1, [0, 0, 0]))},
    }, events=[{"time": 1.0, "method": "ResetRotation"}])


def jump1():
    """The leap into the truck or at the cannon: crouch, spring, tuck, land; carries the figure 2.5 m."""
    return clip(0.8, False, {
        "pelvis": {"position": keys((0, [0, 0, 0]), (0.15, [0, -0.22, 0]), (0.5, [0, 1.0, 0]), (0.85, [0, 0, 0]),
                                    (0.92, [0, -0.15, 0]), (1, [0, 0, 0])),
                   "rotation": keys((0, [0, 0, 0]), (0.15, [15, 0, 0]), (0.5, [-10, 0, 0]), (0.85, [10, 0, 0]), (1, [0, 0, 0]))},
        "upperLeg.R": rot(keys((0, [0, 0, 0]), (0.15, [-50, 0, 0]), (0.3, [20, 0, 0]), (0.5, [-80, 0, 0]),
                               (0.85, [-30, 0, 0]), (1, [0, 0, 0]))),
        "upperLeg.L": rot(keys((0, [0, 0, 0]), (0.15, [-50, 0, 0]), (0.3, [10, 0, 0]), (0.5, [-60, 0, 0]),
                               (0.85, [-20, 0, 0]), (1, [0, 0, 0]))),
        "lowerLeg.R": rot(keys((0, [0, 0, 0]), (0.15, [80, 0, 0]), (0.3, [10, 0, 0]), (0.5, [110, 0, 0]),
                               (0.85, [40, 0, 0]), (1, [0, 0, 0]))),
        "lowerLeg.L": rot(keys((0, [0, 0, 0]), (0.15, [80, 0, 0]), (0.3, [10, 0, 0]), (0.5, [100, 0, 0]),
                               (0.85, [35, 0, 0]), (1, [0, 0, 0]))),
        "upperArm.R": rot(keys((0, [0, 0, 10]), (0.15, [50, 0, 20]), (0.22, [-60, 0, 20]), (0.3, [-170, 0, 20]),
                               (0.6, [-150, 0, 40]), (0.85, [-40, 0, 30]), (1, [0, 0, 8]))),
        "upperArm.L": rot(keys((0, [0, 0, -10]), (0.15, [50, 0, -20]), (0.22, [-60, 0, -20]), (0.3, [-170, 0, -20]),
                               (0.6, [-150, 0, -40]), (0.85, [-40, 0, -30]), (1, [0, 0, -8]))),
        "spine": rot(keys((0, [0, 0, 0]), (0.15, [30, 0, 0]), (0.3, [-15, 0, 0]), (0.85, [20, 0, 0]), (1, [0, 0, 0]))),
    }, root=keys((0, [0, 0, 0]), (0.15, [0, 0, 0]), (0.85, [0, 0, 2.5]), (1, [0, 0, 2.5])))


def jump2():
    """The hop over a block (the game lifts the figure; this tucks the legs and flings the arms)."""
    return clip(0.6, False, {
        "upperLeg.R": rot(keys((0, [0, 0, 0]), (0.4, [-75, 0, 0]), (1, [0, 0, 0]))),
        "upperLeg.L": rot(keys((0, [0, 0, 0]), (0.4, [-55, 0, 0]), (1, [0, 0, 0]))),
        "lowerLeg.R": rot(keys((0, [0, 0, 0]), (0.4, [100, 0, 0]), (1, [0, 0, 0]))),
        "lowerLeg.L": rot(keys((0, [0, 0, 0]), (0.4, [90, 0, 0]), (1, [0, 0, 0]))),
        "upperArm.R": rot(keys((0, [0, 0, 10]), (0.4, [-30, 0, 120]), (1, [0, 0, 10]))),
        "upperArm.L": rot(keys((0, [0, 0, -10]), (0.4, [-30, 0, -120]), (1, [0, 0, -10]))),
        "spine": rot(keys((0, [10, 0, 0]), (0.4, [25, 0, 0]), (1, [10, 0, 0]))),
    })


def dance1():
    """Arms-up sway: both hands high, hips and chest swinging side to side."""
    return clip(1.0, True, {
        # The arms lean against the body's sway, so the hands stay high and wave.
        "upperArm.R": rot(cycle(4, lambda p: [0, 0, 160 + wave(p, -14)])),
        "upperArm.L": rot(cycle(4, lambda p: [0, 0, -160 + wave(p, -14)])),
        "lowerArm.R": rot(cycle(4, lambda p: [0, 0, wave(p, 30)])),
        "lowerArm.L": rot(cycle(4, lambda p: [0, 0, wave(p, 30)])),
        "spine": rot(cycle(4, lambda p: [0, 0, wave(p, 12)])),
        "chest": rot(cycle(4, lambda p: [0, 0, wave(p, 8)])),
        "head": rot(cycle(4, lambda p: [0, 0, wave(p, -14)])),
        "pelvis": {"position": cycle(4, lambda p: [wave(p, -0.1), 0, 0]),
                   "rotation": cycle(4, lambda p: [0, 0, wave(p, -10)])},
        "upperLeg.R": rot(cycle(4, lambda p: [0, 0, 6 + wave(p, 6)])),
        "upperLeg.L": rot(cycle(4, lambda p: [0, 0, -6 + wave(p, 6)])),
    })


def dance2():
    """Jumping jacks: bounce high, arms clap overhead, legs snap apart and together."""
    return clip(0.6, True, {
        "pelvis": {"position": cycle(4, lambda p: [0, 0.28 * abs(math.sin(math.pi * 2 * p)), 0])},
        "upperArm.R": rot(cycle(4, lambda p: [0, 0, 95 + wave(p, -80, shift=0.25)])),
        "upperArm.L": rot(cycle(4, lambda p: [0, 0, -95 - wave(p, -80, shift=0.25)])),
        "upperLeg.R": rot(cycle(4, lambda p: [0, 0, 18 + wave(p, -18, shift=0.25)])),
        "upperLeg.L": rot(cycle(4, lambda p: [0, 0, -18 - wave(p, -18, shift=0.25)])),
        "head": rot(cycle(4, lambda p: [wave(p, 10, freq=2), 0, 0])),
    })


def dance3():
    """The twist: deep knees, fists up and forearms forward, hips and shoulders twisting against each other."""
    return clip(0.8, True, {
        "pelvis": {"rotation": cycle(4, lambda p: [0, wave(p, 45), 0]),
                   "position": cycle(4, lambda p: [0, -0.2 + 0.06 * abs(math.sin(2 * math.pi * p)), 0])},
        "chest": rot(cycle(4, lambda p: [10, wave(p, -80), 0])),
        "upperLeg.R": rot(cycle(4, lambda p: [-50 + wave(p, 10), 0, 8])),
        "upperLeg.L": rot(cycle(4, lambda p: [-50 - wave(p, 10), 0, -8])),
        "lowerLeg.R": rot(cycle(4, lambda p: [80, 0, 0])),
        "lowerLeg.L": rot(cycle(4, lambda p: [80, 0, 0])),
        "upperArm.R": rot(cycle(4, lambda p: [-20 + wave(p, 25), 0, 65])),
        "upperArm.L": rot(cycle(4, lambda p: [-20 - wave(p, 25), 0, -65])),
        "lowerArm.R": rot(cycle(4, lambda p: [-100, 0, 0])),
        "lowerArm.L": rot(cycle(4, lambda p: [-100, 0, 0])),
        "head": rot(cycle(4, lambda p: [0, wave(p, 60), 0])),
    })


def dance4():
    """Disco point: right arm stabs up to the sky and down across the body, left hand on the hip."""
    up = [-30, 0, 150]
    down = [-40, 0, -35]
    return clip(1.0, True, {
        "upperArm.R": rot(keys((0, up), (0.25, up), (0.5, down), (0.75, down), (1, up))),
        "lowerArm.R": rot(keys((0, [0, 0, 0]), (0.5, [-10, 0, 0]), (1, [0, 0, 0]))),
        "upperArm.L": rot(keys((0, [10, 0, -45]))),
        "lowerArm.L": rot(keys((0, [-20, 0, 110]))),
        "spine": rot(keys((0, [0, 20, -12]), (0.25, [0, 20, -12]), (0.5, [10, -25, 14]), (0.75, [10, -25, 14]),
                          (1, [0, 20, -12]))),
        "head": rot(keys((0, [-20, 15, 0]), (0.25, [-20, 15, 0]), (0.5, [25, -20, 0]), (0.75, [25, -20, 0]),
                         (1, [-20, 15, 0]))),
        "pelvis": {"position": cycle(4, lambda p: [0, -0.05 * abs(math.sin(2 * math.pi * p)), 0]),
                   "rotation": keys((0, [0, 0, 8]), (0.5, [0, 0, -8]), (1, [0, 0, 8]))},
        "upperLeg.R": rot(keys((0, [0, 0, 20]), (0.5, [-30, 0, 5]), (1, [0, 0, 20]))),
        "lowerLeg.R": rot(keys((0, [0, 0, 0]), (0.5, [45, 0, 0]), (1, [0, 0, 0]))),
        "upperLeg.L": rot(keys((0, [0, 0, -8]))),
    }, interpolation="linear")


# ---------------------------------------------------------------- boss
# ForceDirection values for the blows: Right 0, Left 1, Up 2, Down 3, None 4.

def boss_attack1():
    """A great forehand slash from the right to the left; the cannon flies to the left."""
    blow = 0.45
    return clip(1.3, False, {
        "upperArm.R": rot(keys((0, [-20, 0, 35]), (0.3, [-100, -60, 110]), (blow, [-90, 60, 20]),
                               (0.7, [-40, 80, -10]), (1, [-20, 0, 35]))),
        "lowerArm.R": rot(keys((0, [-50, 0, 0]), (0.3, [-90, 0, 0]), (blow, [-5, 0, 0]), (1, [-50, 0, 0]))),
        "upperArm.L": rot(keys((0, [-50, 0, -20]), (0.3, [-20, 0, -40]), (blow, [-60, 0, -10]), (1, [-50, 0, -20]))),
        "chest": rot(keys((0, [0, 0, 0]), (0.3, [-10, 55, 0]), (blow, [20, -60, 0]), (0.7, [15, -50, 0]), (1, [0, 0, 0]))),
        "spine": rot(keys((0, [0, 0, 0]), (0.3, [-5, 20, 0]), (blow, [20, -25, 0]), (0.7, [15, -20, 0]), (1, [0, 0, 0]))),
        "upperLeg.L": rot(keys((0, [0, 0, 0]), (0.3, [-10, 0, 0]), (blow, [-50, 0, -10]), (0.7, [-45, 0, -10]), (1, [0, 0, 0]))),
        "lowerLeg.L": rot(keys((0, [0, 0, 0]), (blow, [40, 0, 0]), (0.7, [40, 0, 0]), (1, [0, 0, 0]))),
        "upperLeg.R": rot(keys((0, [0, 0, 0]), (blow, [30, 0, 10]), (0.7, [30, 0, 10]), (1, [0, 0, 0]))),
        "pelvis": {"position": keys((0, [0, 0, 0]), (0.3, [0, 0.05, 0]), (blow, [0, -0.3, 0]), (0.7, [0, -0.3, 0]),
                                    (1, [0, 0, 0]))},
    }, root=keys((0, [0, 0, 0]), (0.3, [0, 0, 0]), (blow, [0, 0, 0.4]), (1, [0, 0, 0.4])),
        events=[{"time": blow, "method": "BossHitCannon", "int": 1}])


def boss_attack2():
    """A rising uppercut from a deep crouch; the cannon flies up."""
    blow = 0.5
    return clip(1.4, False, {
        "upperArm.R": rot(keys((0, [-20, 0, 35]), (0.35, [40, 0, 20]), (0.43, [-80, 0, 15]), (blow, [-175, 0, 15]), (0.75, [-165, 0, 20]),
                               (1, [-20, 0, 35]))),
        "lowerArm.R": rot(keys((0, [-50, 0, 0]), (0.35, [-20, 0, 0]), (blow, [0, 0, 0]), (1, [-50, 0, 0]))),
        "upperArm.L": rot(keys((0, [-50, 0, -20]), (0.35, [-70, 0, -40]), (blow, [30, 0, -30]), (1, [-50, 0, -20]))),
        "spine": rot(keys((0, [0, 0, 0]), (0.35, [45, -20, 0]), (blow, [-25, 15, 0]), (0.75, [-20, 10, 0]), (1, [0, 0, 0]))),
        "head": rot(keys((0, [0, 0, 0]), (0.35, [-30, 0, 0]), (blow, [-20, 0, 0]), (1, [0, 0, 0]))),
        "upperLeg.R": rot(keys((0, [0, 0, 0]), (0.35, [-70, 0, 10]), (blow, [10, 0, 0]), (1, [0, 0, 0]))),
        "upperLeg.L": rot(keys((0, [0, 0, 0]), (0.35, [-70, 0, -10]), (blow, [-20, 0, 0]), (1, [0, 0, 0]))),
        "lowerLeg.R": rot(keys((0, [0, 0, 0]), (0.35, [100, 0, 0]), (blow, [10, 0, 0]), (1, [0, 0, 0]))),
        "lowerLeg.L": rot(keys((0, [0, 0, 0]), (0.35, [100, 0, 0]), (blow, [30, 0, 0]), (1, [0, 0, 0]))),
        "pelvis": {"position": keys((0, [0, 0, 0]), (0.35, [0, -0.5, 0]), (blow, [0, 0.35, 0]), (0.75, [0, 0.1, 0]),
                                    (1, [0, 0, 0]))},
    }, root=keys((0, [0, 0, 0]), (0.35, [0, 0, 0]), (blow, [0, 0, 0.3]), (1, [0, 0, 0.3])),
        events=[{"time": blow, "method": "BossHitCannon", "int": 2}])


def boss_impact():
    """Staggering back from a blast: thrown back, arms flung, a stumble, upright again."""
    return clip(0.6, False, {
        "spine": rot(keys((0, [0, 0, 0]), (0.15, [-35, 0, 10]), (0.5, [-15, 0, -5]), (1, [0, 0, 0]))),
        "head": rot(keys((0, [0, 0, 0]), (0.15, [-30, 0, 0]), (0.5, [10, 0, 0]), (1, [0, 0, 0]))),
        "upperArm.R": rot(keys((0, [-20, 0, 35]), (0.15, [-60, 0, 100]), (1, [-20, 0, 35]))),
        "upperArm.L": rot(keys((0, [-50, 0, -20]), (0.15, [-60, 0, -100]), (1, [-50, 0, -20]))),
        "upperLeg.R": rot(keys((0, [0, 0, 0]), (0.15, [-25, 0, 0]), (0.5, [20, 0, 0]), (1, [0, 0, 0]))),
        "lowerLeg.R": rot(keys((0, [0, 0, 0]), (0.15, [30, 0, 0]), (1, [0, 0, 0]))),
        "pelvis": {"position": keys((0, [0, 0, 0]), (0.15, [0, -0.1, -0.15]), (1, [0, 0, 0]))},
    })


def boss_idle():
    c = idle()
    c["bones"]["upperArm.R"] = rot(cycle(4, lambda p: [-20 + wave(p, 4), 0, 35]))
    c["bones"]["lowerArm.R"] = rot(keys((0, [-50, 0, 0])))
    c["bones"]["upperArm.L"] = rot(cycle(4, lambda p: [-50 + wave(p, 3), 0, -20]))
    c["bones"]["lowerArm.L"] = rot(keys((0, [-70, 0, 0])))
    return c


# ---------------------------------------------------------------- truck and cannon

def still(length=1.0):
    return clip(length, True, {})


def truck_scale():
    """The bump as an enemy climbs in: squash, stretch, settle."""
    return clip(0.35, False, {
        ".": {"scale": keys((0, [1, 1, 1]), (0.3, [1.12, 0.85, 1.12]), (0.65, [0.95, 1.1, 0.95]), (1, [1, 1, 1]))},
    })


def truck_extraction():
    """The full truck rears up and drives off 30 m along its own forward axis."""
    return clip(2.2, False, {
        ".": {"position": keys((0, [0, 0, 0]), (0.15, [0, 0, -0.4]), (0.3, [0, 0.1, 1.0]), (1, [0, 0, 30])),
              "rotation": keys((0, [0, 0, 0]), (0.15, [4, 0, 0]), (0.3, [-8, 0, 0]), (0.5, [0, 0, 0]), (1, [0, 0, 0]))},
    }, interpolation="linear")


def cannon_fire():
    """The cannon's recoil: kicked back and squashed, then eased home."""
    return clip(0.45, False, {
        ".": {"position": keys((0, [0, 0, 0]), (0.1, [0, 0, -0.35]), (1, [0, 0, 0])),
              "scale": keys((0, [1, 1, 1]), (0.1, [1.15, 0.85, 0.9]), (0.4, [0.95, 1.05, 1.05]), (1, [1, 1, 1]))},
    })


CLIPS = {
    "idle": idle, "run": run, "fire": fire, "run_to_idle": run_to_idle, "charge": charge,
    "jump1": jump1, "jump2": jump2, "dance1": dance1, "dance2": dance2, "dance3": dance3, "dance4": dance4,
    "boss_idle": boss_idle, "boss_run": lambda: run(length=0.7, stride=40, arm=25, lean=18, bounce=0.1, heavy=True),
    "boss_attack1": boss_attack1, "boss_attack2": boss_attack2, "boss_impact": boss_impact,
    "truck_idle": still, "truck_scale": truck_scale, "truck_extraction": truck_extraction,
    "cannon_idle": still, "cannon_fire": cannon_fire,
}


def dump(c):
    """Readable and diffable: one line per curve."""
    lines = ["{"]
    for k in ("length", "loop", "interpolation"):
        lines.append(f'  "{k}": {json.dumps(c[k])},')
    lines.append('  "bones": {')
    bones = list(c["bones"].items())
    for i, (bone, curves) in enumerate(bones):
        lines.append(f'    {json.dumps(bone)}: {{')
        items = list(curves.items())
        for j, (kind, ks) in enumerate(items):
            lines.append(f'      {json.dumps(kind)}: {json.dumps(ks, separators=(",", ":"))}' + ("," if j < len(items) - 1 else ""))
        lines.append("    }" + ("," if i < len(bones) - 1 else ""))
    tail = [k for k in ("rootMotion", "events") if k in c]
    lines.append("  }" + ("," if tail else ""))
    for i, k in enumerate(tail):
        lines.append(f'  "{k}": {json.dumps(c[k], separators=(",", ":"))}' + ("," if i < len(tail) - 1 else ""))
    lines.append("}")
    return "\n".join(lines) + "\n"


def main():
    check = "--check" in sys.argv[1:]
    OUT.mkdir(parents=True, exist_ok=True)
    files = [(OUT / f"{name}.json", dump(make())) for name, make in CLIPS.items()]
    return write_or_check(files, check, "tools/anim_clips.py")


if __name__ == "__main__":
    sys.exit(main())
