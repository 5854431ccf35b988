"""What the accessibility checks share: the tree of an application on the
AT-SPI bus, the events it sends, and which of them a screen reader speaks
by itself."""

import sys
import time

import pyatspi
from gi.repository import GLib

# The kinds of objects whose coming into view Orca speaks unasked.
SPOKEN_ROLES = (pyatspi.ROLE_NOTIFICATION, pyatspi.ROLE_ALERT)


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def find_application(name, seconds=20.0):
    """The application called `name` on the bus, waiting for it to appear."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name and app.childCount > 0:
                return app
        pump(0.2)
    return None


def pump(seconds):
    """Lets the events that arrive meanwhile reach the listeners."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)
    while context.pending():
        context.iteration(False)


def wait_for(predicate, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return True
        pump(0.1)
    return predicate()


class Recorder:
    """Every event of the kinds a screen reader listens to, kept as plain
    values (the source may be gone by the time it is looked at)."""

    TYPES = ("object:state-changed:showing", "object:state-changed:focused",
             "object:property-change:accessible-name", "object:text-changed", "object:announcement")

    def __init__(self):
        self.events = []
        for t in self.TYPES:
            pyatspi.Registry.registerEventListener(self._seen, t)
        pump(0.3)

    def _seen(self, event):
        try:
            source = event.source
            role = source.getRole() if source else None
            name = source.name if source else ""
            focused = bool(source and source.getState().contains(pyatspi.STATE_FOCUSED))
        except Exception:
            role, name, focused = None, "", False
        self.events.append({"type": event.type, "detail1": event.detail1, "role": role,
                            "name": name or "", "any": str(event.any_data or ""), "focused": focused})

    def clear(self):
        pump(0.2)
        self.events = []

    def spoken(self):
        """The texts a screen reader speaks without being asked: an
        announcement, a notification or alert coming into view, the name of
        the focused object changing."""
        texts = []
        for e in self.events:
            if e["type"].startswith("object:announcement"):
                texts.append(e["any"])
            elif e["type"] == "object:state-changed:showing" and e["detail1"] == 1 and e["role"] in SPOKEN_ROLES:
                texts.append(e["name"])
            elif e["type"] == "object:property-change:accessible-name" and e["focused"]:
                texts.append(e["name"])
        return texts

    def focused(self):
        """The names of objects taking the focus: what a screen reader
        speaks as the keyboard lands."""
        return [e["name"] for e in self.events
                if e["type"] == "object:state-changed:focused" and e["detail1"] == 1]

    def describe(self, limit=40):
        lines = ["%s d1=%s [%s] %r" % (e["type"], e["detail1"],
                                       getattr(e["role"], "value_nick", e["role"]) if e["role"] is not None else "?",
                                       e["name"]) for e in self.events]
        if len(lines) > limit:
            lines = lines[:limit] + ["... %d more" % (len(lines) - limit)]
        return "\n".join(lines)
