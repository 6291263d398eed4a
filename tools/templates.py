"""The asset files as the game's loader reads them, for the tools that must agree with
the game: a number a template or data file owns is read from it, never restated."""

import json
from pathlib import Path

ASSETS = Path(__file__).resolve().parent.parent / "assets"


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


def scene_facts(path):
    """A scene file's LevelManager difficulty (0.25 when it states none), bonus flag and boss."""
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

    for o in json.loads(Path(path).read_text())["objects"]:
        visit(o)
    return facts
