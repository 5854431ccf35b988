"""The real game on the real accessibility bus, driven through it as a
screen-reader user's tools drive it: buttons pressed by their AT-SPI action.

Always checked: the game's window, menus and meters reach the bus; a refused
bet shows the banner; a coin and a winning spin change the meters, the win
meter naming the amount won; the exit menu ends the game cleanly.

Checked once the game provides them (named with --expect):
  names     every push button and every meter has a non-empty name
  announce  a winning spin and a refused bet are spoken unasked: an event a
            screen reader speaks carries the amount won, and "not enough credit"
  spoken    every event is spoken once with its figure: a coin and a note
            with the credit, a line choice with lines, bet and cost (and the
            chosen button checked), every spin with "No win" or its win and
            where it came from, a gamble's stake on opening and each card
            with its outcome, won and lost; F2's games in words as the
            keyboard lands and as Left steps; F3's figures as Tab reaches
            them, the chance the credit runs out within 10, 100 and 1000
            spins and what an hour costs each once with its figure, and
            Escape closing it with the game going on
  answers   the game answers the bus within 100 ms while its reels turn
            and while a lost card is shown (a reader gives up on a
            program that keeps it waiting, and drops what it was to say)

usage: game_check.py GAME [--expect names,announce,spoken,answers] [--dump FILE]
                     [--spoken-log FILE]
"""

import argparse
import configparser
import os
import re
import subprocess
import time

import pyatspi

from atspi_common import Recorder, fail, find_application, pump, wait_for, walk

parser = argparse.ArgumentParser()
parser.add_argument("game")
parser.add_argument("--expect", default="")
parser.add_argument("--dump")
parser.add_argument("--spoken-log", help="write what a screen reader is told unasked, in order")
args = parser.parse_args()
expect = set(filter(None, args.expect.split(",")))
unknown = expect - {"names", "announce", "spoken", "answers"}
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


def answer_times(node, seconds):
    """How long each call to the game takes, asked again and again for
    `seconds`: a method call, which no cache on this side can answer."""
    times = []
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        start = time.monotonic()
        node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        times.append(time.monotonic() - start)
        time.sleep(0.05)
    return times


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
            _, ny, _, nh = extents(n)
            if 0 <= ny - cy < 80 and nh < 60:   # not the reel area's text below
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

    # From here on, what is spoken is kept in order for the log.
    spoken_log = []

    probed = []

    def act(what, press_node, until, seconds=20, probe=0.0):
        """Presses `press_node` and waits until what is spoken since
        satisfies `until`; returns the texts spoken, logged. With `probe`,
        first asks the game again and again for that many seconds (before
        this side reads any event), the times kept in `probed`."""
        recorder.clear()
        press(press_node)
        probed[:] = answer_times(press_node, probe) if probe else []
        wait_for(lambda: until(recorder.spoken()), seconds)
        pump(0.3)
        said = recorder.spoken()
        spoken_log.extend(said)
        return said

    def once(said, test):
        return sum(1 for s in said if test(s)) == 1

    # A coin: 25 coins on the credit meter, and the credit spoken.
    recorder.clear()
    press(coins)
    if not wait_for(lambda: any(e["type"] == "object:property-change:accessible-name"
                                and ("$ 0.25" in e["name"] or e["name"].strip().endswith("25 coins"))
                                for e in recorder.events), 10):
        fail("the coin's credit did not reach the bus:\n" + recorder.describe())
    if not wait_for(lambda: record()["amountinvested"] == 25, 10):
        fail("the coin was not booked: %r; %s holds:\n%s" % (record(), record_file, open(record_file).read() if os.path.exists(record_file) else "nothing"))
    pump(0.3)
    said = recorder.spoken()
    spoken_log.extend(said)
    expectation("spoken", said.count("Credit $ 0.25") == 1, "a coin: the credit is not spoken once (spoken: %r)" % said)

    # A line choice: spoken with lines, bet and cost; the button checked.
    play5 = named(pyatspi.ROLE_PUSH_BUTTON, "Play 5 lines")
    play25 = named(pyatspi.ROLE_PUSH_BUTTON, "Play 25 lines")
    if play5 is None or play25 is None:
        fail("no line buttons by name")
    checked = lambda n: n.getState().contains(pyatspi.STATE_CHECKED)
    for button, text in ((play5, "5 lines, 1 coin a line: $ 0.05 a spin"),
                         (play25, "25 lines, 1 coin a line: $ 0.25 a spin")):
        said = act(button.name, button, lambda s: text in s, 10)
        expectation("spoken", said.count(text) == 1, "%s: %r is not spoken once (spoken: %r)" % (button.name, text, said))
        expectation("spoken", checked(button) and not checked(play5 if button is play25 else play25),
                    "%s is not the one checked of the line buttons" % button.name)
    expectation("spoken", checked(bet1), "Bet 1, the current bet, is not checked")

    # A note, for credit enough to spin until a win.
    said = act("note", note, lambda s: any(x.startswith("Credit") for x in s), 10)
    if not wait_for(lambda: record()["amountinvested"] == 25 + 50000, 10):
        fail("the note was not booked: %r" % record())
    expectation("spoken", said.count("Credit $ 500.25") == 1, "a note: the credit is not spoken once (spoken: %r)" % said)

    def pressed_by_name(name):
        node = named(pyatspi.ROLE_PUSH_BUTTON, name)
        if node is None:
            fail("no button %r" % name)
        return node

    # Spins of 25 lines x 1 coin until a win, a loss, and gambles that were
    # won and lost have all been heard.
    result = lambda s: s == "No win" or s.startswith("You won")
    enabled = lambda: bet1.getState().contains(pyatspi.STATE_ENABLED)
    seen = set()
    won = 0
    first_win = None
    spin_answers = []
    lost_answers = []
    for attempt in range(80):
        if not wait_for(enabled, 20):
            fail("Bet 1 stayed disabled after spin %d" % attempt)
        before = record()
        recorder.clear()
        press(bet1)
        # Asked at once, before this side reads the events of the spin's
        # start: the reels turn for at least 1.6 s from the press.
        if attempt < 3:
            spin_answers.extend(answer_times(coins, 1.2))
        if not wait_for(lambda: record()["games"] == before["games"] + 1, 20):
            fail("spin %d did not complete: %r" % (attempt + 1, record()))
        wait_for(lambda: any(result(s) for s in recorder.spoken()), 10)
        spin_won = record()["total"] - before["total"]
        if spin_won > 0 and first_win is None:
            # The win counter runs up to the amount; the presentation goes on after.
            amount = money(spin_won)
            shown = lambda: any(e["type"] == "object:property-change:accessible-name" and amount in e["name"]
                                for e in recorder.events)
            if not wait_for(shown, 15):
                fail("a win of %d coins (%s): no meter named the amount on the bus:\n%s" % (spin_won, amount, recorder.describe()))
            pump(1.0)
            first_win = (spin_won, amount, attempt + 1, recorder.spoken())
            won = spin_won
        pump(0.3)
        said = recorder.spoken()
        spoken_log.extend(said)
        results = [s for s in said if result(s)]
        if spin_won > 0:
            expectation("spoken", len(results) == 1 and results[0].startswith("You won " + money(spin_won)) and
                        (" on line" in results[0] or "scatter" in results[0]),
                        "a win of %s is not spoken once with where it came from (spoken: %r)" % (money(spin_won), said))
            seen.add("win")
        else:
            expectation("spoken", results == ["No win"], "a losing spin is not spoken once as \"No win\" (spoken: %r)" % said)
            seen.add("loss")
        if spin_won > 0 and not {"guess won", "guess lost"} <= seen:
            # The gamble: the stake on opening, every card with its outcome.
            said = act("Double up", pressed_by_name("Double up"), lambda s: any(x.startswith("Double up:") for x in s), 10)
            stake = spin_won
            expectation("spoken", once(said, lambda x: x.startswith("Double up: %s at risk" % money(stake))),
                        "the gamble's stake of %s is not spoken once on opening (spoken: %r)" % (money(stake), said))
            while True:
                said = act("Red", pressed_by_name("Red"), lambda s: any(x.startswith("Ace of") for x in s), 15, 1.5)
                cards = [x for x in said if x.startswith("Ace of")]
                if len(cards) != 1:
                    expectation("spoken", False, "a guess: the card is not spoken once (spoken: %r)" % said)
                    break
                if "gamble won" in cards[0]:
                    stake *= 2
                    expectation("spoken", cards[0].endswith("gamble won, %s at risk" % money(stake)) and ", red:" in cards[0],
                                "a won guess is not spoken with its red card and the new stake %s: %r" % (money(stake), cards[0]))
                    seen.add("guess won")
                    if "guess lost" in seen:
                        said = act("Take win", pressed_by_name("Take win"), lambda s: any(x.startswith("Win taken") for x in s), 10)
                        expectation("spoken", said.count("Win taken, %s" % money(stake)) == 1,
                                    "taking the win is not spoken once (spoken: %r)" % said)
                        break
                else:
                    # The lost card stays three seconds from the guess.
                    lost_answers.extend(probed)
                    expectation("spoken", cards[0].endswith("gamble lost, no win") and ", black:" in cards[0],
                                "a lost guess is not spoken with its black card: %r" % cards[0])
                    seen.add("guess lost")
                    break
        if {"win", "loss", "guess won", "guess lost"} <= seen:
            break
    if first_win is None:
        fail("no winning spin in 80")
    for what, times in (("while the reels turn", spin_answers), ("while a lost card shows", lost_answers)):
        slowest = max(times) if times else None
        print("answers %s: %d calls, median %s ms, slowest %s ms" %
              (what, len(times), "-" if not times else "%.0f" % (sorted(times)[len(times) // 2] * 1000),
               "-" if slowest is None else "%.0f" % (slowest * 1000)), flush=True)
    for what, times in (("while the reels turn", spin_answers), ("while a lost card shows", lost_answers)):
        slowest = max(times) if times else None
        expectation("answers", bool(times) and slowest <= 0.1,
                    "the game answered the bus %s only after %s ms" % (what, "-" if slowest is None else "%.0f" % (slowest * 1000)))
    won, amount, attempt, spoken = first_win
    print("won %d coins (%s) on spin %d" % (won, amount, attempt), flush=True)
    expectation("announce", any(amount in t or str(won) in t.split() for t in spoken),
                "the win of %s is not spoken unasked (spoken: %r)" % (amount, spoken))
    expectation("spoken", {"win", "loss", "guess won", "guess lost"} <= seen,
                "not every outcome was met in 80 spins: %r" % sorted(seen))

    # F2: Last Games, each game in words where the keyboard lands and as
    # Left steps back.
    if not wait_for(enabled, 20):
        fail("Bet 1 stayed disabled before F2")

    def key(name, title="^Current Player"):
        window = subprocess.run(["xdotool", "search", "--name", title], capture_output=True, text=True)
        ids = window.stdout.split()
        if ids:
            subprocess.run(["xdotool", "windowfocus", "--sync", ids[0]], capture_output=True)
        subprocess.run(["xdotool", "key", name], check=True)

    recorder.clear()
    key("F2")
    game_words = lambda s: s.startswith("Game ") and " lines, " in s and ("No win" in s or "You won" in s)
    # With no window manager here, the new window gets the keyboard as a
    # desktop would give it: focused once it is there.
    for _ in range(50):
        found = subprocess.run(["xdotool", "search", "--name", "^Last Games$"], capture_output=True, text=True)
        if found.stdout.split():
            subprocess.run(["xdotool", "windowfocus", "--sync", found.stdout.split()[0]], capture_output=True)
            break
        pump(0.2)
    wait_for(lambda: any(game_words(s) for s in recorder.focused()), 15)
    pump(0.3)
    landed = [s for s in recorder.focused() if game_words(s)]
    spoken_log.extend(landed)
    expectation("spoken", len(landed) >= 1 and ", 1 of " in landed[0],
                "F2: the newest game is not read in words where the keyboard lands (focused: %r)" % recorder.focused())
    recorder.clear()
    key("Left", "^Last Games$")
    wait_for(lambda: any(game_words(s) for s in recorder.focused()), 10)
    pump(0.3)
    stepped = [s for s in recorder.focused() if game_words(s)]
    spoken_log.extend(stepped)
    expectation("spoken", len(stepped) == 1 and ", 2 of " in stepped[0],
                "F2: Left does not take the keyboard, once, to the older game (focused: %r)" % recorder.focused())
    key("Escape", "^Last Games$")
    pump(0.5)

    # F3: Session Outlook, its figures read as Tab reaches them, once the
    # worker has them all (meanwhile the window says it is working).
    if not wait_for(enabled, 20):
        fail("Bet 1 stayed disabled after Last Games closed")

    def outlook_window():
        for c in app:
            if c is not None and c.name == "Session Outlook":
                return c
        return None

    def showing_labels(window):
        return [n.name for n in walk(window)
                if n.getRole() == pyatspi.ROLE_LABEL and n.getState().contains(pyatspi.STATE_SHOWING)]

    runs_out = re.compile(r"within 10 spins [0-9][0-9.e-]* %, within 100 spins [0-9][0-9.e-]* %, "
                          r"within 1000 spins [0-9][0-9.e-]* %")
    hour_cost = re.compile(r"an hour costs -?\$ [0-9]")

    def all_figures():
        window = outlook_window()
        if window is None:
            return False
        shown = showing_labels(window)
        return (not any(s.startswith("Working out") for s in shown) and any(runs_out.search(s) for s in shown)
                and any(hour_cost.search(s) for s in shown))

    recorder.clear()
    key("F3")
    for _ in range(50):
        found = subprocess.run(["xdotool", "search", "--name", "^Session Outlook$"], capture_output=True, text=True)
        if found.stdout.split():
            subprocess.run(["xdotool", "windowfocus", "--sync", found.stdout.split()[0]], capture_output=True)
            break
        pump(0.2)
    else:
        fail("F3: no Session Outlook window came up")
    if not wait_for(all_figures, 60):
        window = outlook_window()
        fail("F3: the figures never all showed on the bus (labels: %r)" % (showing_labels(window) if window else None))
    landed = [e["name"] for e in recorder.events
              if e["type"] == "object:state-changed:focused" and e["detail1"] == 1 and e["name"].startswith("25 lines")]
    spoken_log.extend(landed[:1])
    charts = [n for n in walk(outlook_window()) if n.name.startswith("Fan chart")]
    expectation("spoken", len(charts) == 1 and "After 1000 spins: median " in charts[0].description
                and "90 % between " in charts[0].description,
                "F3: the chart's bands are not in words (%r)" % [(n.name, n.description) for n in charts])
    # Once round the window: every figure the keyboard reaches, as a reader hears it.
    heard = []
    for _ in range(12):
        recorder.clear()
        key("Tab", "^Session Outlook$")
        wait_for(lambda: recorder.focused(), 5)
        pump(0.2)
        heard.extend(recorder.focused())
        if any(runs_out.search(s) for s in heard) and any(hour_cost.search(s) for s in heard):
            break
    spoken_log.extend(heard)
    print("F3: Tab reached %r" % heard, flush=True)
    expectation("spoken", sum(1 for s in heard if runs_out.search(s)) == 1,
                "F3: Tab does not reach, once, the chance the credit runs out within 10, 100 and 1000 spins "
                "(focused: %r)" % heard)
    expectation("spoken", sum(1 for s in heard if hour_cost.search(s)) == 1,
                "F3: Tab does not reach, once, what an hour costs (focused: %r)" % heard)
    expectation("spoken", all(s.strip() for s in heard), "F3: a figure the keyboard reaches has no name (focused: %r)" % heard)
    key("Escape", "^Session Outlook$")
    if not wait_for(lambda: outlook_window() is None, 10):
        fail("F3: Escape did not close Session Outlook")
    # The game goes on: a spin after it.
    if not wait_for(enabled, 20):
        fail("Bet 1 stayed disabled after Session Outlook closed")
    before = record()
    press(bet1)
    if not wait_for(lambda: record()["games"] == before["games"] + 1, 20):
        fail("no spin after Session Outlook closed: %r" % record())

    # Autoplay by ear: switched on, ten spins, off; "Autoplay on" first,
    # every spin's result once and in order, "Autoplay off" last.
    if not wait_for(enabled, 20):
        fail("Bet 1 stayed disabled before autoplay")
    before = record()
    recorder.clear()
    press(pressed_by_name("Autoplay on"))
    # The first switch-on ever shows a notice; its OK, as a reader presses it.
    def notice_ok():
        for window in app:
            if window is None or window.name.startswith("Current Player"):
                continue
            for n in walk(window):
                if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name.replace("&", "").lower() == "ok":
                    return n
        return None
    if wait_for(lambda: notice_ok() is not None, 5):
        press(notice_ok())
    if not wait_for(lambda: record()["games"] >= before["games"] + 10, 120):
        fail("autoplay did not play ten spins: %r" % record())
    press(pressed_by_name("Autoplay off"))
    # A spin under way as autoplay goes off lands and is heard after it.
    heard_all = lambda: len([x for x in recorder.spoken() if result(x)]) >= record()["games"] - before["games"]
    wait_for(lambda: "Autoplay off" in recorder.spoken() and enabled() and heard_all(), 20)
    pump(0.5)
    said = [x for x in recorder.spoken() if x.startswith("Autoplay") or result(x)]
    spoken_log.extend(said)
    played = record()["games"] - before["games"]
    results = [x for x in said if result(x)]
    print("autoplay: %d spins, heard %r" % (played, said), flush=True)
    expectation("spoken", said[:1] == ["Autoplay on"] and said.count("Autoplay on") == 1
                and said.count("Autoplay off") == 1 and said.index("Autoplay off") >= len(said) - 2,
                "autoplay is not spoken on first and off at its end, once each (spoken: %r)" % said)
    expectation("spoken", len(results) == played,
                "autoplay: %d spins but %d results spoken (spoken: %r)" % (played, len(results), said))

    # The payline viewer by its menu key: the focus on the return bar, the
    # lines by the arrows, Escape back to the game.
    recorder.clear()
    key("alt+l")
    wait_for(lambda: any("Return to the game" in x for x in recorder.focused()), 10)
    expectation("spoken", any("Return to the game" in x for x in recorder.focused()),
                "the viewer by Alt+L: the keyboard is not on the return bar (focused: %r)" % recorder.focused())
    recorder.clear()
    key("Down")
    wait_for(lambda: any(x.startswith("Line 1:") for x in recorder.spoken()), 10)
    pump(0.3)
    spoken_log.extend(recorder.spoken())
    expectation("spoken", recorder.spoken().count("Line 1: middle, middle, middle, middle, middle") == 1,
                "the viewer: Down does not speak line 1 once (spoken: %r)" % recorder.spoken())
    key("Escape")
    if not wait_for(enabled, 20):
        fail("Bet 1 did not come back after the viewer")

    if args.spoken_log:
        with open(args.spoken_log, "w") as out:
            for s in spoken_log:
                out.write(s + "\n")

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
