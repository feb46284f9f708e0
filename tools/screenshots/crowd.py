#!/usr/bin/env python3
"""Draws docs/screenshots/play-crowd.png under Xvfb: the play scene with a crowd of animals
around the crocodile, most of them far enough to be moved simply outside the physics world and
spawned behind the camera (so their animators were not posing them), then the crocodile turned
round to face them.

    tools/screenshots/crowd.py [--binary build/tidemaw] [--out docs/screenshots/play-crowd.png] [--animals 600]
                               [--quality low|medium|high] [--render-scale 0.5]

The content folder is the game's own, linked into a temporary folder, with the play scene's
spawner told to keep many more animals out, faster, and only the grazers and the big ones
(no lion or wolf kills the crocodile while the picture is set up). The store and the input are
written fresh, so the picture is the same on every run.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screens import seed_store  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PLAY = "Zividav Azorazi"


def crowded_scene(text, animals):
    """The play scene with its spawner's numbers changed, found by their field names."""
    start = text.index('"type": "BotController"')
    end = text.index("}", text.index('"keys"', start))
    spawner = text[start:end]
    for field, value in (("max_spawn_radius", 75), ("min_spawn_radius", 16), ("destroy_radius_sqr", 1e8),
                         ("max_objects", animals), ("respawn_cd", 0.02)):
        spawner = re.sub(r'"%s": [0-9.e+]+' % field, '"%s": %s' % (field, value), spawner)
    keys = ["Zebra", "Zebra", "Zebra", "Boar", "Elephant", "Rhinoceros", "Hippo", "Mouse"]
    spawner = re.sub(r'"keys": \[[^\]]*\]', '"keys": ' + json.dumps(keys), spawner)
    return text[:start] + spawner + text[end:]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", default=os.path.join(ROOT, "build", "tidemaw"))
    ap.add_argument("--out", default=os.path.join(ROOT, "docs", "screenshots", "play-crowd.png"))
    ap.add_argument("--animals", type=int, default=600)
    ap.add_argument("--frames", type=int, default=760)
    ap.add_argument("--size", default="1280x720")
    ap.add_argument("--quality", choices=["low", "medium", "high"], help="graphics quality (default: high)")
    ap.add_argument("--render-scale", help="the 3D view's scale, 0.5 to 1 (default: 1, as every screenshot run)")
    a = ap.parse_args()
    content = os.path.join(ROOT, "content")
    with tempfile.TemporaryDirectory() as tmp:
        mine = os.path.join(tmp, "content")
        os.makedirs(os.path.join(mine, "scenes"))
        for entry in os.listdir(content):
            if entry != "scenes":
                os.symlink(os.path.join(content, entry), os.path.join(mine, entry))
        for entry in os.listdir(os.path.join(content, "scenes")):
            src = os.path.join(content, "scenes", entry)
            if entry == PLAY + ".json":
                with open(src) as f, open(os.path.join(mine, "scenes", entry), "w") as out:
                    out.write(crowded_scene(f.read(), a.animals))
            else:
                os.symlink(src, os.path.join(mine, "scenes", entry))
        data = os.path.join(tmp, "data")
        os.makedirs(data)
        seed_store(data, {
            "GoldCurrent": 0, "GoldTotal": 0, "PlayerLevel": 1, "HigestLevel": 1, "TutorialCompleted": 1, "ControlsShown": 1,
            "RateUsChoice": 3, "ChildCount": 0, "AllyCount": 0, "HealthLevel": 1, "EnergyLevel": 1, "HungerLevel": 1,
            "WaterLevel": 1})
        # Twelve seconds standing while the crowd fills in behind the camera, then a turn round.
        events = [{"frame": 600, "axis": "Horizontal", "value": 1.0}, {"frame": 690, "axis": "Horizontal", "value": 0.0}]
        script = os.path.join(tmp, "turn.json")
        with open(script, "w") as f:
            json.dump({"events": events}, f)
        cmd = ["xvfb-run", "-a", "-s", "-screen 0 %sx24" % a.size, a.binary, "--screenshot", a.out, "--frames",
               str(a.frames), "--scene", PLAY, "--content", mine, "--data-dir", data, "--input", script, "--size", a.size,
               "--seed", "1"] + (["--quality", a.quality] if a.quality else []) + \
              (["--render-scale", a.render_scale] if a.render_scale else [])
        return subprocess.call(cmd)


if __name__ == "__main__":
    sys.exit(main())
