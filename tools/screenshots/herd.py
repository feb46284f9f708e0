#!/usr/bin/env python3
"""Draws docs/screenshots/herd-following.png under Xvfb: the crocodile walking with
its herd (six companions and three babies, restored from a seeded store as at any scene start),
the first row walking abreast of it.

    tools/screenshots/herd.py [--binary build/tidemaw] [--out docs/screenshots/herd-following.png] [--frames 520] [--turn -1]

The store is written in a fresh data folder and the input is a script (six seconds standing
while the herd closes up, a turn, then walking on), so the picture is the same on every run.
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
    ap.add_argument("--out", default=os.path.join(ROOT, "docs", "screenshots", "herd-following.png"))
    ap.add_argument("--frames", type=int, default=520)
    ap.add_argument("--size", default="1280x720")
    ap.add_argument("--turn", type=float, default=-1.0, help="stick sideways for the turn before the walk")
    a = ap.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "data")
        os.makedirs(data)
        seed_store(data, {
            "GoldCurrent": 120, "GoldTotal": 0, "PlayerLevel": 30, "HigestLevel": 3, "TutorialCompleted": 1, "ControlsShown": 1,
            "ChildCount": 3, "AllyCount": 6, "HealthLevel": 1, "EnergyLevel": 1, "HungerLevel": 1, "WaterLevel": 1,
            "TamedAllies": "0,1,2,3,4,5"})
        events = [{"frame": 300, "axis": "Horizontal", "value": a.turn}, {"frame": 330, "axis": "Horizontal", "value": 0.0},
                  {"frame": 330, "axis": "Vertical", "value": 1.0}]
        script = os.path.join(tmp, "walk.json")
        with open(script, "w") as f:
            json.dump({"events": events}, f)
        cmd = ["xvfb-run", "-a", "-s", "-screen 0 %sx24" % a.size, a.binary, "--screenshot", a.out, "--frames",
               str(a.frames), "--scene", "Zividav Azorazi", "--data-dir", data, "--input", script, "--size", a.size,
               "--seed", "1"]
        return subprocess.call(cmd)


if __name__ == "__main__":
    sys.exit(main())
