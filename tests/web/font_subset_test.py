#!/usr/bin/python3
"""tools/font_subset, the web build's font cutter: the game's own texts pass and
the cut fonts keep every character the atlas draws; a text with a character the
atlas does not draw stops the build, naming the file, the place and the character
(a comment may say anything).

    font_subset_test.py REPO_DIR
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

REPO = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
CUT = os.path.join(REPO, "tools", "font_subset")
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

try:
    from fontTools.ttLib import TTFont
except ImportError:
    print("skipped: python3-fonttools is not installed (tools/setup --web)")
    sys.exit(1 if os.environ.get("BLASTLINE_WEB_REQUIRED") else 77)


def cut(out, texts=None):
    return subprocess.run([CUT, out, FONT] + (["--texts", texts] if texts else []), capture_output=True, text=True)


class FontCut(unittest.TestCase):
    def test_the_games_texts_pass_and_every_drawn_character_stays(self):
        with tempfile.TemporaryDirectory() as out:
            r = cut(out)
            self.assertEqual(r.returncode, 0, r.stderr)
            cmap = TTFont(os.path.join(out, os.path.basename(FONT))).getBestCmap()
            for c in list(range(0x20, 0x7F)) + [0xD7, 0x2022, 0x2026, 0xB0]:
                self.assertIn(c, cmap, f"U+{c:04X}")
            self.assertNotIn(ord("é"), cmap)  # cut: not a character the game draws
            self.assertLess(os.path.getsize(os.path.join(out, os.path.basename(FONT))), os.path.getsize(FONT) / 10)

    def test_a_text_the_atlas_cannot_draw_stops_the_build(self):
        for where, name, content, said in (
                ("assets", "data/shop.json", json.dumps({"items": [{"name": "Snowman \u2603"}]}),
                 "assets/data/shop.json: /items/0/name: the text 'Snowman \u2603' uses '\u2603' (U+2603)"),
                ("game", "ui/label.cpp", 'const char* k = "ok";\nconst char* t = "Caf\u00e9";\n',
                 "game/ui/label.cpp: line 2: the text 'Caf\u00e9' uses '\u00e9' (U+00E9)")):
            with self.subTest(where=where), tempfile.TemporaryDirectory() as root:
                path = os.path.join(root, where, name)
                os.makedirs(os.path.dirname(path))
                with open(path, "w", encoding="utf-8") as f:
                    f.write(content)
                r = cut(os.path.join(root, "out"), root)
                self.assertEqual(r.returncode, 1)
                self.assertIn(said, r.stderr)
                self.assertFalse(os.path.exists(os.path.join(root, "out")))

    def test_comments_may_say_anything(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "game"))
            with open(os.path.join(root, "game", "a.cpp"), "w", encoding="utf-8") as f:
                f.write('// the crowd runs \u2014 "fast"\n/* \u00d7 \u2603 */ const char* s = "x5 // \u00d7";\n')
            r = cut(os.path.join(root, "out"), root)
            self.assertEqual(r.returncode, 0, r.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
