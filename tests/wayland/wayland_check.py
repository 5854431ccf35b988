"""The real game natively on a headless Wayland compositor (weston): it
starts on Wayland, survives a maximize request, plays a spin, and saves its
record when it is closed.

The maximize request comes from inside the game: a preloaded library of the
test asks for the main window to be maximized the way a maximize button
does, and weston answers with its maximized configure. The spin is played
through the accessibility bus (the only input a headless weston takes from
outside), so this runs inside a11y/session.sh.

usage: wayland_check.py GAME SHIM
Exits 77 (skipped) when weston cannot start on this machine."""

import configparser
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "a11y"))
import pyatspi  # noqa: E402

from atspi_common import fail, find_application, wait_for, walk  # noqa: E402

game_path, shim = sys.argv[1], sys.argv[2]
runtime = os.environ["XDG_RUNTIME_DIR"]
config = os.environ["XDG_CONFIG_HOME"]
socket = "morvessa-wayland"
weston_log = os.path.join(runtime, "weston.log")
game_log = os.path.join(runtime, "game.log")


def record():
    parser = configparser.ConfigParser(interpolation=None)
    parser.read(os.path.join(config, "Morvessa", "old.ini"))
    try:
        return {k: int(parser["player1"].get(k, "0").strip('"') or 0) for k in ("games", "amountinvested")}
    except (KeyError, ValueError):
        return {"games": 0, "amountinvested": 0}


def lines():
    with open(game_log, errors="replace") as f:
        return [line.strip() for line in f]


weston = subprocess.Popen(["weston", "--backend=headless-backend.so", "--socket=" + socket,
                           "--width=1024", "--height=768", "--idle-time=0"],
                          stdout=open(weston_log, "w"), stderr=subprocess.STDOUT)
game = None
try:
    if not wait_for(lambda: os.path.exists(os.path.join(runtime, socket)) or weston.poll() is not None, 10) \
            or weston.poll() is not None:
        print("SKIP: weston could not start here:\n" + open(weston_log).read(), flush=True)
        sys.exit(77)

    env = dict(os.environ, WAYLAND_DISPLAY=socket, QT_QPA_PLATFORM="wayland", LD_PRELOAD=shim)
    env.pop("DISPLAY", None)
    # The library is not built with the sanitizers the sanitizer build's game is.
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    game = subprocess.Popen([game_path], env=env, stdout=subprocess.DEVNULL, stderr=open(game_log, "w"))

    if not wait_for(lambda: "shim: maximize requested" in lines() or game.poll() is not None, 30):
        fail("the game's window never showed; its output:\n" + "\n".join(lines()))
    if "shim: platform wayland" not in lines():
        fail("the game did not run natively on Wayland: " + "\n".join(lines()))
    first = next(line for line in lines() if line.startswith("shim: window "))
    # Maximized, then back to its own size; still running.
    wait_for(lambda: game.poll() is not None or lines()[-1] == first and
             any("maximized" in line for line in lines()), 10)
    time.sleep(1.0)
    if game.poll() is not None:
        fail("the game ended (%s) after a maximize request:\n%s\nweston:\n%s"
             % (game.returncode, "\n".join(lines()), open(weston_log).read()[-2000:]))
    states = [line for line in lines() if line.startswith("shim: window ")]
    print("window states: %r" % states, flush=True)
    if states[-1] != first or not first.endswith(" normal"):
        fail("the window did not come back to its own size: %r" % states)

    # A coin and a spin, pressed through the accessibility bus.
    app = find_application("Morvessa")
    if app is None:
        fail("the game is not on the accessibility bus")
    frame = next(c for c in app if c is not None and c.name.startswith("Current Player"))
    cabinet = next(c for c in frame if c is not None and c.getRole() != pyatspi.ROLE_MENU_BAR)
    origin = cabinet.queryComponent().getExtents(pyatspi.WINDOW_COORDS)

    def button_at(x, y):
        for n in walk(cabinet):
            if n.getRole() == pyatspi.ROLE_PUSH_BUTTON:
                e = n.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
                if e.width > 0 and (e.x - origin.x, e.y - origin.y) == (x, y):
                    return n
        fail("no button at %d, %d" % (x, y))

    button_at(582, 463).queryAction().doAction(0)   # COINS
    if not wait_for(lambda: record()["amountinvested"] == 25, 10):
        fail("the coin was not booked: %r" % record())
    button_at(42, 503).queryAction().doAction(0)    # Bet 1
    if not wait_for(lambda: record()["games"] == 1, 20):
        fail("the spin did not complete: %r" % record())
    time.sleep(3.0)   # the reels land

    # Closed as a desktop closes it at logout: the record is saved.
    game.send_signal(signal.SIGTERM)
    try:
        code = game.wait(timeout=20)
    except subprocess.TimeoutExpired:
        fail("the game did not end on SIGTERM")
    if code != 0:
        fail("the game ended with %d:\n%s" % (code, "\n".join(lines())))
    if record() != {"games": 1, "amountinvested": 25}:
        fail("the record after closing: %r" % record())
finally:
    if game is not None and game.poll() is None:
        game.kill()
        game.wait()
    weston.terminate()
    try:
        weston.wait(timeout=10)
    except subprocess.TimeoutExpired:
        weston.kill()
        weston.wait()
print("PASS", flush=True)
