#!/usr/bin/env python3
"""Writes the scene fuzzer's deep seeds into a folder: objects nested as children,
templates using themselves, and plain JSON nested deeper than any scene needs."""

import json
import sys
from pathlib import Path


def nested_objects(depth):
    # Built as text: json.dumps itself recurses and would not get this deep.
    return '{"objects": [' + '{"name": "n", "children": [' * depth + "]}" * depth + "]}"


def main(folder):
    out = Path(folder)
    for depth in (8, 64, 1000, 30000):
        (out / f"deep-objects-{depth}.json").write_text(nested_objects(depth))
    for depth in (1000, 100000):
        (out / f"deep-arrays-{depth}.json").write_text('{"objects": [{"position": ' + "[" * depth + "]" * depth + "}]}")
    # The target also reads each input as fuzz/template.json, used by a scene.
    (out / "self-use.json").write_text(json.dumps({"use": "fuzz/template.json"}))
    (out / "self-use-child.json").write_text(json.dumps({"name": "a", "children": [{"use": "fuzz/template.json"}]}))
    (out / "self-use-scene.json").write_text(json.dumps({"objects": [{"use": "fuzz/template.json"}]}))


if __name__ == "__main__":
    main(sys.argv[1])
