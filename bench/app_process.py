#!/usr/bin/env python3
"""Whole-process figures of the game, measured from outside:
time from process start to the first presented frame (the game writes
"First Frame Time" on standard error when it presents its first frame), and
the CPU use of the idle loop over 10 seconds (user + system time of the
process from /proc). Run from the repository: python3 bench/app_process.py
[build-dir]; without a display it runs itself under xvfb-run."""
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def start_game(program, data_home):
    env = dict(os.environ, XDG_DATA_HOME=data_home, SDL_AUDIODRIVER="dummy")
    started = time.monotonic()
    game = subprocess.Popen([program], stderr=subprocess.PIPE, stdout=subprocess.DEVNULL,
                            env=env, text=True)
    for line in game.stderr:
        if line.startswith("First Frame Time"):
            return game, (time.monotonic() - started) * 1000.0
    raise RuntimeError("the game ended without presenting a frame")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def stop(game):
    """Ends the game in order; its exit code and the run statistics it wrote."""
    game.send_signal(signal.SIGTERM)
    stats = {}
    for line in game.stderr.read().splitlines():
        name, _, value = line.partition("=")
        if value:
            stats[name.strip()] = float(value)
    return game.wait(timeout=20), stats


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    program = os.path.abspath(os.path.join(build, "tilvora6"))
    if not os.environ.get("DISPLAY"):
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24 -nolisten tcp",
                               sys.executable, *sys.argv])
    first_frames = []
    for _ in range(5):
        with tempfile.TemporaryDirectory() as data_home:
            game, first_frame_ms = start_game(program, data_home)
            first_frames.append(first_frame_ms)
            stop(game)
    with tempfile.TemporaryDirectory() as data_home:
        game, _ = start_game(program, data_home)
        time.sleep(2.0)  # past start-up and loading
        before = cpu_seconds(game.pid)
        time.sleep(10.0)
        used = cpu_seconds(game.pid) - before
        code, stats = stop(game)
    print("process start to first presented frame: median %.0f ms (runs: %s)"
          % (statistics.median(first_frames), ", ".join("%.0f" % ms for ms in first_frames)))
    print("idle loop over 10 s: %.2f s of CPU = %.1f %% of one core (exit code %d)"
          % (used, used * 10.0, code))
    if stats.get("Seconds"):
        print("updates per second over the run: %.1f" % (stats["Update Count"] / stats["Seconds"]))


if __name__ == "__main__":
    main()
