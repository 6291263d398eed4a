#!/usr/bin/env python3
"""Writes the humanoid rig templates assets/rigs/player.json, enemy.json and boss.json.

A rig is the figure's model: an object carrying the Animator, the Puppet (the ragdoll's
bones, capsules and joints) and the FigureRenderer, and
under it a tree of bones (pelvis, spine, chest, head, upper and lower arms and legs), the
attach points "hand.R" (weapon), "hand.L" (shield) and "head.top" (helmet), and one
rounded part per bone drawn with the figure's single material. The model faces +Z;
+X is its right. Scenes use a rig as the model child of a figure:

    {"name": "model", "use": "rigs/enemy.json", "position": [0, 0, 0]}

    tools/anim_rigs.py            # writes the rigs
    tools/anim_rigs.py --check    # exits 1 if a checked-in rig differs
"""
import json
import pathlib
import sys

from generated import write_or_check

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUT = ROOT / "assets" / "rigs"

# Proportions per kind, in metres. `s` scales the whole figure; the others shape it.
KINDS = {
    "player": dict(s=1.0, legs=0.42, torso=1.0, width=1.0, limb=1.0, head=0.38,
                   color="#3b7df0", controller="animation/player.json"),
    "enemy": dict(s=0.95, legs=0.40, torso=0.95, width=0.92, limb=0.9, head=0.36,
                  color="#e04848", controller="animation/enemy.json"),
    "boss": dict(s=1.6, legs=0.40, torso=1.1, width=1.35, limb=1.45, head=0.34,
                 color="#6b4bd8", controller="animation/boss.json"),
}


def r(v):
    return [round(x, 4) for x in v]


def bone(name, position, children=(), parts=()):
    return {"name": name, "position": r(position), "children": list(parts) + list(children)}


def part(bone_name, mesh, size, offset=(0, 0, 0), suffix="mesh"):
    """A rounded shape of `size` (width, height, depth in metres) on a bone."""
    sx, sy, sz = size
    # Primitive meshes: capsule and cylinder are 2 tall and 1 wide, the others 1 each way.
    scale = [sx, sy / 2, sz] if mesh in ("capsule", "cylinder") else [sx, sy, sz]
    return {"name": f"{bone_name}.{suffix}", "position": r(offset), "scale": r(scale),
            "components": [{"type": "MeshRenderer", "mesh": mesh}]}


def rig(kind):
    k = KINDS[kind]
    s, L, T, W, M = k["s"], k["legs"] * k["s"], k["torso"] * k["s"], k["width"] * k["s"], k["limb"] * k["s"]
    head = k["head"] * s
    arm = 0.27 * s
    hip = 0.11 * W

    def arm_chain(side):
        x = (1 if side == "R" else -1) * 0.25 * W
        return bone(f"upperArm.{side}", (x, 0.2 * T, 0), parts=[
            part(f"upperArm.{side}", "capsule", (0.12 * M, arm + 0.06 * s, 0.12 * M), (0, -arm / 2, 0))
        ], children=[
            bone(f"lowerArm.{side}", (0, -arm, 0), parts=[
                part(f"lowerArm.{side}", "capsule", (0.105 * M, arm + 0.04 * s, 0.105 * M), (0, -arm / 2, 0))
            ], children=[
                bone(f"hand.{side}", (0, -arm, 0), parts=[part(f"hand.{side}", "sphere", (0.13 * M,) * 3)])
            ])
        ])

    def leg_chain(side):
        x = (1 if side == "R" else -1) * hip
        return bone(f"upperLeg.{side}", (x, -0.04 * s, 0), parts=[
            part(f"upperLeg.{side}", "capsule", (0.15 * M, L + 0.05 * s, 0.15 * M), (0, -L / 2, 0))
        ], children=[
            bone(f"lowerLeg.{side}", (0, -L, 0), parts=[
                part(f"lowerLeg.{side}", "capsule", (0.13 * M, L + 0.04 * s, 0.13 * M), (0, -L / 2, 0)),
                part(f"lowerLeg.{side}", "sphere", (0.15 * M, 0.09 * s, 0.26 * s), (0, -L - 0.02 * s, 0.05 * s),
                     suffix="foot"),
            ])
        ])

    head_bone = bone("head", (0, 0.3 * T, 0), parts=[
        part("head", "sphere", (head, head * 1.05, head), (0, head / 2 + 0.02 * s, 0)),
        # A nose shows at a glance which way the figure faces.
        part("head", "sphere", (0.08 * s, 0.08 * s, 0.1 * s), (0, head / 2, head / 2), suffix="nose"),
        part("neck", "capsule", (0.1 * s, 0.12 * s, 0.1 * s), (0, 0, 0)),
    ], children=[bone("head.top", (0, head + 0.02 * s, 0))])
    chest = bone("chest", (0, 0.2 * T, 0), parts=[
        part("chest", "sphere", (0.5 * W, 0.4 * T, 0.3 * W), (0, 0.12 * T, 0)),
    ], children=[head_bone, arm_chain("R"), arm_chain("L")])
    spine = bone("spine", (0, 0.1 * T, 0), parts=[
        part("spine", "sphere", (0.38 * W, 0.3 * T, 0.26 * W), (0, 0.06 * T, 0)),
    ], children=[chest])
    pelvis = bone("pelvis", (0, 2 * L + 0.06 * s, 0), parts=[
        part("pelvis", "sphere", (0.36 * W, 0.24 * T, 0.26 * W), (0, -0.02 * s, 0)),
    ], children=[spine, leg_chain("R"), leg_chain("L")])

    paths = []

    def collect(node, prefix):
        path = f"{prefix}/{node['name']}" if prefix else node["name"]
        if any(c.get("type") == "MeshRenderer" for c in node.get("components", [])):
            paths.append(path)
        for child in node.get("children", []):
            collect(child, path)

    collect(pelvis, "")
    return {
        "name": "model",
        "components": [
            {"type": "Animator", "controller": k["controller"]},
            {"type": "Puppet", "bones": puppet_bones(kind, s, L, T, W, M, arm, head)},
            {"type": "FigureRenderer", "materials": [{"name": kind, "color": k["color"], "shininess": 0.3}],
             "parts": paths},
        ],
        "children": [pelvis],
    }


def puppet_bones(kind, s, L, T, W, M, arm, head):
    """The ragdoll: one capsule per bone, joined to its parent; knees and elbows are hinges."""
    heavy = 3.0 if kind == "boss" else 1.0
    chest = "pelvis/spine/chest"

    def b(path, radius, length, axis, parent, mass, **joint):
        d = {"path": path, "radius": round(radius, 3), "length": round(length, 3), "axis": axis,
             "parent": parent, "mass": round(mass * heavy, 2)}
        d.update(joint)
        return d

    knee = dict(joint="Hinge", hingeAxis=[1, 0, 0], low=0, high=140)     # the shin folds back
    elbow = dict(joint="Hinge", hingeAxis=[1, 0, 0], low=-140, high=0)   # the forearm folds forward
    bones = [
        b("pelvis", 0.13 * W, 0.26 * T, "Y", -1, 8),
        b("pelvis/spine", 0.14 * W, 0.3 * T, "Y", 0, 6, swing=25, twist=15),
        b(chest, 0.17 * W, 0.42 * T, "Y", 1, 8, swing=25, twist=15),
        b(f"{chest}/head", head / 2, head + 0.04 * s, "Y", 2, 4, swing=35, twist=30),
    ]
    for side in ("R", "L"):
        upper = len(bones)
        bones.append(b(f"{chest}/upperArm.{side}", 0.06 * M, arm + 0.06 * s, "NegY", 2, 2, swing=70, twist=40))
        bones.append(b(f"{chest}/upperArm.{side}/lowerArm.{side}", 0.055 * M, arm + 0.1 * s, "NegY", upper, 1.5,
                       **elbow))
    for side in ("R", "L"):
        upper = len(bones)
        bones.append(b(f"pelvis/upperLeg.{side}", 0.075 * M, L + 0.05 * s, "NegY", 0, 4, swing=50, twist=20))
        bones.append(b(f"pelvis/upperLeg.{side}/lowerLeg.{side}", 0.065 * M, L + 0.06 * s, "NegY", upper, 3, **knee))
    return bones


def strip_empty(node):
    if not node.get("children"):
        node.pop("children", None)
    for c in node.get("children", []):
        strip_empty(c)
    return node


def main():
    check = "--check" in sys.argv[1:]
    OUT.mkdir(parents=True, exist_ok=True)
    files = [(OUT / f"{kind}.json", json.dumps(strip_empty(rig(kind)), indent=1) + "\n") for kind in KINDS]
    return write_or_check(files, check, "tools/anim_rigs.py")


if __name__ == "__main__":
    sys.exit(main())
