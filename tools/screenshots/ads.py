#!/usr/bin/env python3
"""Draws the advert pictures for docs/screenshots under Xvfb, with the house adverts.

    tools/screenshots/ads.py [--binary build/tidemaw] [--out docs/screenshots] [NAME...]

NAME is one of: advert-lose-screen (a house advert over the lose screen), rewarded-button (the
lose screen after the advert is closed, its rewarded gold button ready), rewarded-advert (the
rewarded card counting down). As in screens.py, the pause key is re-wired to end the
crocodile's life; the close control and the gold button are tapped by the input script.
Needs a build with TIDEMAW_DEVELOPMENT off (the default), or the fake advert screen shows.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screens import PLAY, ROOT, component, content_copy, find, load_scene, pause_key_calls, press, seed_store, tap  # noqa: E402

# Screen points at 1280x720: the advert's close control and the lose screen's gold button.
CLOSE = (1060, 140)
EARN = (640, 535)


def shots():
    lose = load_scene(os.path.join(ROOT, "content"), PLAY)
    pause_key_calls(lose, "Player", "Death")
    die = press(120, "Pause")
    # The advert is up from frame 123; its close control from 3 s (150 frames) later.
    closed = die + tap(290, *CLOSE)
    return {
        "advert-lose-screen": ({PLAY: lose}, die, 170),
        "rewarded-button": ({PLAY: lose}, closed, 330),
        "rewarded-advert": ({PLAY: lose}, closed + tap(340, *EARN), 400),
    }


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", default=os.path.join(ROOT, "build", "tidemaw"))
    ap.add_argument("--out", default=os.path.join(ROOT, "docs", "screenshots"))
    ap.add_argument("names", nargs="*")
    args = ap.parse_args()
    table = shots()
    for name in args.names or list(table):
        if name not in table:
            sys.exit(f"unknown picture {name!r}; one of {', '.join(table)}")
        patched, events, frames = table[name]
        with tempfile.TemporaryDirectory() as tmp:
            content = content_copy(tmp, patched)
            data = os.path.join(tmp, "data")
            os.makedirs(data)
            seed_store(data, {"HigestLevel": 3, "GoldCurrent": 120})
            script = os.path.join(tmp, "input.json")
            with open(script, "w") as f:
                json.dump({"events": events}, f)
            cmd = [args.binary, "--screenshot", os.path.join(args.out, name + ".png"), "--frames", str(frames),
                   "--dt", "0.02", "--seed", "1", "--scene", PLAY, "--content", content, "--data-dir", data,
                   "--size", "1280x720", "--ads", "house", "--input", script]
            run = ["xvfb-run", "-a", "-s", "-screen 0 1280x720x24"] + cmd
            print(" ".join(run))
            subprocess.run(run, check=True, env=dict(os.environ, SDL_VIDEODRIVER="x11"))


if __name__ == "__main__":
    main()
