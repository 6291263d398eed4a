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
