#!/usr/bin/env python3
"""Whole-process figures of the game, measured from outside, side by side
with a bare SDL2 + OpenGL 3.3 program (bench_bare_window) in one run:

- process start to window mapped (the X server is asked every 2 ms), and
  the CPU time the process had used by then (all threads, from the
  scheduler's counts: what a loaded machine does not stretch);
- process start to the first presented frame ("First Frame Time" on stderr);
- process start to the title screen's play button usable: the logo is
  clicked away as soon as the window is mapped, and the game writes
  "Play Button Time" on stderr when the button appears (and the CPU time
  used by then);
- CPU use while the main menu waits (user + system time from /proc over
  10 s) and resident memory there, against the bare program's.

Run from the repository: python3 bench/app_process.py [build-dir]; without
a display it runs itself under xvfb-run."""
import ctypes
import ctypes.util
import glob
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = 5
GAME_TITLE = b"Tilvora 6"
BARE_TITLE = b"Bare window"


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class XServer:
    """A direct connection to the X server, to find a mapped top-level window
    by its title without starting a process per look."""

    def __init__(self):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                      ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                      ctypes.POINTER(ctypes.c_uint)]
        self.x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        self.x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        # A window can go between listing it and asking for its name; the
        # default handler would end the whole run on that error.
        handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self._ignore_errors = handler_type(lambda display, event: 0)
        self.x.XSetErrorHandler.argtypes = [handler_type]
        self.x.XSetErrorHandler(self._ignore_errors)
        self.display = self.x.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("no X display")
        self.root = self.x.XDefaultRootWindow(self.display)

    def mapped_window(self, title):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.x.XQueryTree(self.display, self.root, ctypes.byref(root), ctypes.byref(parent),
                                 ctypes.byref(children), ctypes.byref(count)):
            return None
        found = None
        try:
            for i in range(count.value):
                name = ctypes.c_char_p()
                if self.x.XFetchName(self.display, children[i], ctypes.byref(name)) and name.value is not None:
                    matches = name.value == title
                    self.x.XFree(name)
                    if matches:
                        attributes = XWindowAttributes()
                        self.x.XGetWindowAttributes(self.display, children[i], ctypes.byref(attributes))
                        if attributes.map_state == 2:  # IsViewable
                            found = children[i]
                            break
        finally:
            if children:
                self.x.XFree(children)
        return found


def start(program, data_home):
    env = dict(os.environ, XDG_DATA_HOME=data_home, SDL_AUDIODRIVER="dummy")
    started = time.monotonic()
    process = subprocess.Popen([program], stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, env=env, text=True,
                               cwd=os.path.dirname(program))
    return process, started


def process_cpu_ms(pid):
    """CPU time of every thread of the process so far, in milliseconds (the
    scheduler's nanosecond counts): unlike wall time, not stretched by other
    work on a shared machine."""
    total = 0
    for task in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(task) as stat:
                total += int(stat.read().split()[0])
        except (OSError, ValueError):
            pass
    return total / 1e6


def wait_mapped(server, title, process, started, limit=20.0, cpu=None):
    while time.monotonic() - started < limit:
        window = server.mapped_window(title)
        if window:
            if cpu is not None:
                cpu.append(process_cpu_ms(process.pid))
            return window, (time.monotonic() - started) * 1000.0
        if process.poll() is not None:
            break
        time.sleep(0.002)
    raise RuntimeError("no window %r was mapped" % title)


def wait_line(process, started, prefix):
    for line in process.stderr:
        if line.startswith(prefix):
            return (time.monotonic() - started) * 1000.0
    raise RuntimeError("the program ended before writing %r" % prefix)


def click(window, x, y):
    subprocess.run(["xdotool", "mousemove", "--window", str(window), str(x), str(y), "click", "1"], check=True)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def resident_mb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def stop(process):
    """Ends the program in order; its exit code and the run statistics it wrote."""
    process.send_signal(signal.SIGTERM)
    stats = {}
    for line in process.stderr.read().splitlines():
        name, _, value = line.partition("=")
        try:
            stats[name.strip()] = float(value)
        except ValueError:
            pass
    return process.wait(timeout=30), stats


def with_player(data_home):
    folder = os.path.join(data_home, "Brimko", "Tilvora 6")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "profiles.xml"), "w") as out:
        out.write('<profiles selected="0"><profile name="Bench"/></profiles>')


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    game = os.path.abspath(os.path.join(build, "tilvora6"))
    bare = os.path.abspath(os.path.join(build, "bench", "bench_bare_window"))
    if not os.environ.get("DISPLAY"):
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24 -nolisten tcp",
                               sys.executable, *sys.argv])
    server = XServer()

    bare_mapped, bare_rss, bare_cpu = [], [], []
    for _ in range(RUNS):
        with tempfile.TemporaryDirectory() as data_home:
            process, started = start(bare, data_home)
            _, mapped_ms = wait_mapped(server, BARE_TITLE, process, started, cpu=bare_cpu)
            wait_line(process, started, "First Frame Time")
            bare_mapped.append(mapped_ms)
            time.sleep(1.0)
            bare_rss.append(resident_mb(process.pid))
            stop(process)

    game_mapped, first_frames, play_ready, game_cpu, play_cpu = [], [], [], [], []
    for _ in range(RUNS):
        with tempfile.TemporaryDirectory() as data_home:
            process, started = start(game, data_home)
            window, mapped_ms = wait_mapped(server, GAME_TITLE, process, started, cpu=game_cpu)
            game_mapped.append(mapped_ms)
            click(window, 512, 384)  # the logo ends on a click
            first_frames.append(wait_line(process, started, "First Frame Time"))
            play_ready.append(wait_line(process, started, "Play Button Time"))
            play_cpu.append(process_cpu_ms(process.pid))
            stop(process)

    with tempfile.TemporaryDirectory() as data_home:
        with_player(data_home)
        process, started = start(game, data_home)
        window, _ = wait_mapped(server, GAME_TITLE, process, started)
        click(window, 512, 384)
        wait_line(process, started, "Play Button Time")
        time.sleep(0.5)
        click(window, 512, 576)  # the play button: the board and the main menu
        time.sleep(3.0)  # the main menu's entrance has played
        before = cpu_seconds(process.pid)
        time.sleep(10.0)
        used = cpu_seconds(process.pid) - before
        game_rss = resident_mb(process.pid)
        code, stats = stop(process)

    bare_window = statistics.median(bare_mapped)
    game_window = statistics.median(game_mapped)
    print("process start to window mapped: game median %.0f ms, bare median %.0f ms, ratio %.2f (runs: %s / %s)"
          % (game_window, bare_window, game_window / bare_window,
             ", ".join("%.0f" % ms for ms in game_mapped), ", ".join("%.0f" % ms for ms in bare_mapped)))
    print("CPU time of the process when its window was mapped: game median %.0f ms, bare median %.0f ms, "
          "ratio %.2f" % (statistics.median(game_cpu), statistics.median(bare_cpu),
                          statistics.median(game_cpu) / statistics.median(bare_cpu)))
    print("process start to first presented frame: median %.0f ms" % statistics.median(first_frames))
    print("process start to the play button usable: median %.0f ms (runs: %s); CPU time by then %.0f ms"
          % (statistics.median(play_ready), ", ".join("%.0f" % ms for ms in play_ready),
             statistics.median(play_cpu)))
    print("main menu at rest over 10 s: %.2f s of CPU = %.1f %% of one core (exit code %d)"
          % (used, used * 10.0, code))
    bare_memory = statistics.median(bare_rss)
    print("resident memory at the main menu: game %.1f MB, bare %.1f MB, difference %.1f MB"
          % (game_rss, bare_memory, game_rss - bare_memory))
    if stats.get("Seconds"):
        print("updates per second over the run: %.1f" % (stats["Update Count"] / stats["Seconds"]))


if __name__ == "__main__":
    main()
