#!/usr/bin/env python3
"""Draws docs/screenshots/climb-out-of-the-pool.png under Xvfb: the crocodile halfway up the
steep bank out of the first pool, dashing, as in the ground test's forward walk (a fresh store
past the tutorial, the stick held forward from the start, a dash at frame 500).

    tools/screenshots/climb.py [--binary build/tidemaw] [--out docs/screenshots/climb-out-of-the-pool.png] [--frames 540]
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screens import seed_store  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", default=os.path.join(ROOT, "build", "tidemaw"))
    ap.add_argument("--out", default=os.path.join(ROOT, "docs", "screenshots", "climb-out-of-the-pool.png"))
    ap.add_argument("--frames", type=int, default=540)
    ap.add_argument("--size", default="1280x720")
    a = ap.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "data")
        os.makedirs(data)
        seed_store(data, {
            "GoldCurrent": 0, "GoldTotal": 0, "PlayerLevel": 1, "HigestLevel": 1, "TutorialCompleted": 1, "ControlsShown": 1,
            "RateUsChoice": 3, "ChildCount": 0, "AllyCount": 0, "HealthLevel": 1, "EnergyLevel": 1, "HungerLevel": 1,
            "WaterLevel": 1})
        events = [{"frame": 0, "axis": "Vertical", "value": 1.0},
                  {"frame": 500, "button": "Dash", "down": True}, {"frame": 501, "button": "Dash", "down": False}]
        script = os.path.join(tmp, "walk.json")
        with open(script, "w") as f:
            json.dump({"events": events}, f)
        cmd = ["xvfb-run", "-a", "-s", "-screen 0 %sx24" % a.size, a.binary, "--screenshot", a.out, "--frames",
               str(a.frames), "--scene", "Zividav Azorazi", "--data-dir", data, "--input", script, "--size", a.size,
               "--seed", "1", "--dt", "0.02"]
        return subprocess.call(cmd)


if __name__ == "__main__":
    sys.exit(main())
