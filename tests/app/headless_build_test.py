#!/usr/bin/env python3
"""A headless build (cmake --preset headless) links neither SDL nor OpenAL and
plays the campaign exactly as the desktop build's --headless runs do: the same
40,000-frame autoplay report, wall time aside.

    headless_build_test.py DESKTOP_PROGRAM HEADLESS_PROGRAM

Skips (77) where no headless build has been made, or where it is older than the
desktop program (build it again: cmake --build build-headless); where
BLASTLINE_HEADLESS_REQUIRED is set (CI, which builds it first from the same
checkout), a missing one fails and its age is not asked.
"""
import json
import os
import subprocess
import sys
import tempfile

SKIP = 77
RUN = ["--autoplay", "--seed", "3", "--frames", "40000", "--report", "json"]


def report(program, extra):
    with tempfile.TemporaryDirectory() as data:
        out = subprocess.run([program, *extra, *RUN, "--data-dir", data], capture_output=True, text=True,
                             timeout=600, check=True).stdout
    r = json.loads(out.strip().splitlines()[-1])
    r.pop("wallSeconds", None)
    return r


def main():
    desktop, headless = sys.argv[1], sys.argv[2]
    required = bool(os.environ.get("BLASTLINE_HEADLESS_REQUIRED"))
    if not os.path.exists(headless):
        print(f"{'no' if required else 'skipped: no'} headless build at {headless} (cmake --preset headless)")
        return 1 if required else SKIP
    if not required and os.path.getmtime(headless) < os.path.getmtime(desktop):
        print(f"skipped: {headless} is older than {desktop} (cmake --build build-headless)")
        return SKIP
    libs = subprocess.run(["ldd", headless], capture_output=True, text=True).stdout
    linked = [l.split()[0] for l in libs.splitlines() if "libSDL2" in l or "libopenal" in l]
    if linked:
        print(f"{headless} links {', '.join(linked)}: a headless build has no window or sound device")
        return 1
    # Without --headless: a headless build runs every game headless.
    want, got = report(desktop, ["--headless"]), report(headless, [])
    if want != got:
        keys = sorted(k for k in set(want) | set(got) if want.get(k) != got.get(k))
        print(f"the headless build's report differs from the desktop's --headless one in: {', '.join(keys)}")
        return 1
    print(f"ok: the headless build plays the desktop's report ({want['frames']} frames)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
