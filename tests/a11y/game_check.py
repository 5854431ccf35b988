"""The real game on the real accessibility bus, driven through it as a
screen-reader user's tools drive it: buttons pressed by their AT-SPI action.

Always checked: the game's window, menus and meters reach the bus; a refused
bet shows the banner; a coin and a winning spin change the meters, the win
meter naming the amount won; the exit menu ends the game cleanly.

Checked once the game provides them (named with --expect):
  names     every push button and every meter has a non-empty name
  announce  a winning spin and a refused bet are spoken unasked: an event a
            screen reader speaks carries the amount won, and "not enough credit"

usage: game_check.py GAME [--expect names,announce] [--dump FILE]
"""

import argparse
import configparser
import os
import subprocess
import time

import pyatspi

from atspi_common import Recorder, fail, find_application, pump, wait_for, walk

parser = argparse.ArgumentParser()
parser.add_argument("game")
parser.add_argument("--expect", default="")
parser.add_argument("--dump")
args = parser.parse_args()
expect = set(filter(None, args.expect.split(",")))
unknown = expect - {"names", "announce"}
if unknown:
    fail("unknown --expect items: %s" % ", ".join(sorted(unknown)))

config = os.environ["XDG_CONFIG_HOME"]
record_file = os.path.join(config, "Morvessa", "old.ini")
pending = []   # what the game does not provide yet, reported at the end


def expectation(kind, ok, message):
    if ok:
        return
    if kind in expect:
        fail(message)
    pending.append("[%s] %s" % (kind, message))


def record():
    """The first player's record as the game keeps it on disk."""
    parser = configparser.ConfigParser(interpolation=None)
    try:
        parser.read(record_file)
        section = parser["player1"]
        return {k: int(section.get(k, "0").strip('"') or 0) for k in ("bank", "total", "games", "amountinvested")}
    except (KeyError, ValueError, configparser.Error):
        return {"bank": 0, "total": 0, "games": 0, "amountinvested": 0}


def money(coins):
    """The game's money text: "$ " and coins / 100 in its shortest form."""
    whole, cents = divmod(coins, 100)
    if cents == 0:
        return "$ %d" % whole
    if cents % 10 == 0:
        return "$ %d.%d" % (whole, cents // 10)
    return "$ %d.%02d" % (whole, cents)


def extents(node):
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() in ("press", "click"):
            action.doAction(i)
            return
    fail("%r offers no press action" % node.name)


env = dict(os.environ, QT_QPA_PLATFORM="xcb")
recorder = Recorder()
game = subprocess.Popen([args.game], env=env)
try:
    app = find_application("Morvessa")
    if app is None:
        fail("the game never appeared on the accessibility bus")
    frames = [c for c in app if c is not None and c.name.startswith("Current Player")]
    if not frames:
        fail("no window named by its caption; the application holds %r" % [c.name for c in app if c])
    frame = frames[0]
    nodes = list(walk(frame))
    if args.dump:
        with open(args.dump, "w") as out:
            for n in nodes:
                depth = 0
                p = n
                while p is not None and p != frame:
                    p = p.parent
                    depth += 1
                out.write("%s[%s] %r %r\n" % ("  " * depth, n.getRoleName(), n.name, n.description))

    menus = [n for n in nodes if n.getRole() == pyatspi.ROLE_MENU_ITEM]
    if len(menus) != 5 or not all(m.name for m in menus):
        fail("the menu bar reads %r" % [m.name for m in menus])

    # The cabinet: the central widget's children, placed in its coordinates.
    cabinet = [c for c in frame if c is not None and c.getRole() != pyatspi.ROLE_MENU_BAR]
    if not cabinet:
        fail("no cabinet under the window")
    cabinet = cabinet[0]
    cx, cy, _, _ = extents(cabinet)

    def named(role, name):
        for n in walk(cabinet):
            if n.getRole() == role and n.name == name:
                return n
        return None

    # The meters stand in the strip along the top of the cabinet.
    meters = []
    for n in cabinet:
        if n is not None and n.getRole() == pyatspi.ROLE_LABEL and n.getState().contains(pyatspi.STATE_SHOWING):
            _, ny, _, _ = extents(n)
            if 0 <= ny - cy < 80:
                meters.append(n)
    if len(meters) != 6:
        fail("expected the six meters along the top, found %d" % len(meters))
    buttons = [n for n in nodes if n.getRole() == pyatspi.ROLE_PUSH_BUTTON]
    unnamed = [n for n in buttons if not n.name.strip()]
    unnamed_meters = [n for n in meters if not n.name.strip()]
    print("%d push buttons, %d unnamed; %d meters, %d unnamed" %
          (len(buttons), len(unnamed), len(meters), len(unnamed_meters)), flush=True)
    expectation("names", not unnamed and not unnamed_meters,
                "%d of %d push buttons and %d of %d meters have no name" %
                (len(unnamed), len(buttons), len(unnamed_meters), len(meters)))

    # The buttons as a screen-reader user finds them: by their names.
    coins = named(pyatspi.ROLE_PUSH_BUTTON, "Insert a coin")
    note = named(pyatspi.ROLE_PUSH_BUTTON, "Insert a note")
    bet1 = named(pyatspi.ROLE_PUSH_BUTTON, "Bet 1 coin per line and spin")
    if coins is None or note is None or bet1 is None:
        fail("the coin, note or Bet 1 button not found by name; buttons: %r" % [b.name for b in buttons])
    if not any(m.name.startswith("Credit") for m in meters):
        fail("no meter reads with its caption: %r" % [m.name for m in meters])

    # A bet without credit is refused with the banner.
    recorder.clear()
    press(bet1)
    banner = lambda: any(e["type"] == "object:state-changed:showing" and e["detail1"] == 1
                         and "not enough credit" in e["name"].lower() for e in recorder.events)
    if not wait_for(banner, 10):
        fail("a bet without credit showed no banner on the bus:\n" + recorder.describe())
    pump(0.5)
    expectation("announce", any("not enough credit" in t.lower() for t in recorder.spoken()),
                "a refused bet is not spoken unasked (spoken: %r)" % recorder.spoken())

    # A coin: 25 coins on the credit meter.
    recorder.clear()
    press(coins)
    if not wait_for(lambda: any(e["type"] == "object:property-change:accessible-name"
                                and ("$ 0.25" in e["name"] or e["name"].strip().endswith("25 coins"))
                                for e in recorder.events), 10):
        fail("the coin's credit did not reach the bus:\n" + recorder.describe())
    if not wait_for(lambda: record()["amountinvested"] == 25, 10):
        fail("the coin was not booked: %r; %s holds:\n%s" % (record(), record_file, open(record_file).read() if os.path.exists(record_file) else "nothing"))

    # A note, for credit enough to spin until a win.
    press(note)
    if not wait_for(lambda: record()["amountinvested"] == 25 + 50000, 10):
        fail("the note was not booked: %r" % record())

    # Spins of 25 lines x 1 coin until one wins.
    won = 0
    enabled = lambda: bet1.getState().contains(pyatspi.STATE_ENABLED)
    for attempt in range(60):
        # The bet buttons come back once the reels have landed.
        if not wait_for(enabled, 20):
            fail("Bet 1 stayed disabled after spin %d" % attempt)
        before = record()
        recorder.clear()
        press(bet1)
        if not wait_for(lambda: record()["games"] == before["games"] + 1, 20):
            fail("spin %d did not complete: %r" % (attempt + 1, record()))
        won = record()["total"] - before["total"]
        if won > 0:
            break
    if won <= 0:
        fail("no winning spin in 60")
    # The win counter runs up to the amount; the presentation goes on after.
    amount = money(won)
    shown = lambda: any(e["type"] == "object:property-change:accessible-name" and amount in e["name"]
                        for e in recorder.events)
    if not wait_for(shown, 15):
        fail("a win of %d coins (%s): no meter named the amount on the bus:\n%s" % (won, amount, recorder.describe()))
    pump(1.0)
    print("won %d coins (%s) on spin %d" % (won, amount, attempt + 1), flush=True)
    spoken = recorder.spoken()
    expectation("announce", any(amount in t or str(won) in t.split() for t in spoken),
                "the win of %s is not spoken unasked (spoken: %r)" % (amount, spoken))

    # The exit menu: the game saves and ends normally.
    exits = [m for m in menus if m.name.lower() == "exit"]
    if not exits:
        fail("no exit menu")
    try:
        press(exits[0])
    except Exception:
        pass   # the game may end before it answers
    try:
        code = game.wait(timeout=20)
    except subprocess.TimeoutExpired:
        fail("the game did not end by its exit menu")
    if code != 0:
        fail("the game ended with %d" % code)
finally:
    if game.poll() is None:
        game.kill()
        game.wait()

for p in pending:
    print("NOT YET: " + p, flush=True)
print("PASS", flush=True)
