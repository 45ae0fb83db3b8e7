#!/usr/bin/python3
"""atspi_check.py PID WINDOW ARTIFACTS [--measure]: what a screen reader gets
from the running viewer (its process and its main window's X id).

Reads the viewer's accessibility tree through AT-SPI, as a screen reader
does, writes it to ARTIFACTS/atspi-tree.txt and checks it: the window is a
frame; every control shown has a name of its own and a description; the
read-outs and the frame counters can be read as text; nothing of the hidden
controls can be used; and a key held over the view changes the height as
read through AT-SPI; with PICTURES in the environment, Ctrl+S saves a
picture there and the status bar reads and announces its name. With --measure it then times the requests: one
read-out's text, the whole tree, a search, and Tab up to the focused
control's description (ARTIFACTS/atspi-latency.txt; tools/atspi-bench.sh). Needs DISPLAY and the viewer's session bus;
uses xdotool for the input.
"""

import os
import re
import statistics
import subprocess
import sys
import time

import pyatspi

CASE = "atspi"

# What the panel shows as numbers, by the names a screen reader hears.
READ_OUTS = ["Pitch", "Heading", "Height", "Position Z", "Position X", "Position Y", "Light angle",
             "Map X", "Map Z", "Time of day", "Frames this second", "Frames per second"]
NUMBER = re.compile(r"^-?[0-9]+([.,][0-9]+)?(E[-+]?[0-9]+)?$")
# The hidden button's caption; it resets the viewer when pressed.
HIDDEN_BUTTON = "move0"

APP_WAIT_S = 60
KEY_WAIT_S = 30
POLL_S = 0.3
LATENCY_CALLS = 50
# Tab presses timed up to the focused control's description, a pause before
# each, as a user's; how often the wait for the focus change wakes.
TAB_PRESSES = 10
TAB_PAUSE_S = 0.5
TAB_WAIT_S = 10
TAB_POLL_MS = 5


def fail(message):
    raise SystemExit(f"FAIL [{CASE}]: {message}\n  the tree as read: {TREE_FILE}")


def ok(message):
    print(f"ok [{CASE}]: {message}", flush=True)


class Node:
    """One accessible object with what the checks ask of it. Every question is
    a round trip to the viewer, answered only between two frames, so no more
    is asked than the checks need: the description of what is shown, the
    actions of what is not, the text of a read-out when it is read."""

    def __init__(self, acc, depth):
        self.acc = acc
        self.depth = depth
        self.role = acc.getRoleName()
        self.name = acc.name or ""
        states = acc.getState()
        self.showing = states.contains(pyatspi.STATE_SHOWING)
        self.usable = states.contains(pyatspi.STATE_ENABLED) or states.contains(pyatspi.STATE_FOCUSABLE)
        self.states = [pyatspi.stateToString(s) for s in states.getStates()]
        self.description = (acc.description or "") if self.showing else ""
        self.actions = []
        if not self.showing:
            try:
                action = acc.queryAction()
                self.actions = [action.getName(i) for i in range(action.nActions)]
            except NotImplementedError:
                pass
        self.text = None

    def read(self):
        self.text = read_text(self.acc)
        return self.text

    def line(self):
        fields = [self.role, repr(self.name), repr(self.description)]
        if self.text is not None:
            fields.append(f"text={self.text!r}")
        if self.actions:
            fields.append("actions=" + ",".join(self.actions))
        return "  " * self.depth + " ".join(fields) + " [" + " ".join(self.states) + "]"


def read_text(acc):
    """The text a reader gets: the Text interface's, or the Value's; None without either."""
    try:
        return acc.queryText().getText(0, -1)
    except NotImplementedError:
        pass
    try:
        return str(acc.queryValue().currentValue)
    except NotImplementedError:
        return None


def find_app(pid):
    deadline = time.monotonic() + APP_WAIT_S
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == pid and app.childCount > 0:
                return app
        time.sleep(POLL_S)
    fail(f"expected the viewer (pid {pid}) on the accessibility bus within {APP_WAIT_S} s; it did not appear")


def walk(acc, depth=0):
    nodes = [Node(acc, depth)]
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            nodes += walk(child, depth + 1)
    return nodes


def by_name(nodes, name):
    found = [n for n in nodes if n.name == name and n.showing]
    if not found:
        fail(f"expected a control named \"{name}\"; there is none")
    return found[0]


def key_name(name):
    return " ".join(name.split()).casefold()


def write_tree(nodes):
    with open(TREE_FILE, "w") as out:
        out.write("\n".join(n.line() for n in nodes) + "\n")


def check_tree(nodes):
    """nodes: the application's, its window's first, then the window's descendants."""
    window = nodes[1]
    if window.acc.getRole() != pyatspi.ROLE_FRAME:
        fail(f"expected the main window to have the role frame; it is {window.role}")
    ok(f"the window \"{window.name}\" is a frame")

    controls = [n for n in nodes[2:] if n.showing]
    unnamed = [n.line().strip() for n in controls if not n.name.strip()]
    if unnamed:
        fail(f"expected every control shown to have a name; these have none: {unnamed}")
    seen = {}
    for n in controls:
        seen.setdefault(key_name(n.name), []).append(n.role)
    shared = {name: roles for name, roles in seen.items() if len(roles) > 1}
    if shared:
        fail(f"expected no two controls shown to share a name; shared: {shared}")
    undescribed = [n.name for n in controls if not n.description.strip()]
    if undescribed:
        fail(f"expected every control shown to have a description; these have none: {undescribed}")
    ok(f"{len(controls)} controls shown, each with a name of its own and a description")

    for name in READ_OUTS:
        text = by_name(nodes, name).read()
        if text is None or not NUMBER.match(text):
            fail(f"expected \"{name}\" to read as a number through AT-SPI; it reads {text!r}")
    write_tree(nodes)
    ok("the read-outs and the frame counters read as numbers: " +
       ", ".join(f"{name} {by_name(nodes, name).text}" for name in READ_OUTS))

    hidden = [n.line().strip() for n in nodes if n.name == HIDDEN_BUTTON or n.text == HIDDEN_BUTTON]
    if hidden:
        fail(f"expected nothing of the hidden \"{HIDDEN_BUTTON}\" button in the tree; found {hidden}")
    usable = [n.line().strip() for n in nodes if not n.showing and (n.usable or n.actions)]
    if usable:
        fail(f"expected no control that is not shown to be enabled, focusable or actionable; found {usable}")
    ok(f"no node for \"{HIDDEN_BUTTON}\", and nothing usable that is not shown")


def centre(node):
    x, y, w, h = node.acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if w <= 0 or h <= 0:
        fail(f"expected the view to have a place on the screen; its extents are {x} {y} {w} {h}")
    return x + w // 2, y + h // 2


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def check_key_moves_height(nodes, window):
    view = by_name(nodes, "Terrain view")
    height = by_name(nodes, "Height")
    x, y = centre(view)
    # With no window manager to give the clicked window the keyboard, the
    # click is followed by what one would do.
    xdotool("mousemove", x, y, "click", "1")
    xdotool("windowfocus", "--sync", window)
    before = read_text(height.acc)
    after = before
    deadline = time.monotonic() + KEY_WAIT_S
    xdotool("keydown", "Prior")
    try:
        while after == before and time.monotonic() < deadline:
            time.sleep(POLL_S)
            after = read_text(height.acc)
    finally:
        xdotool("keyup", "Prior")
    if after == before:
        fail(f"expected holding Page Up over the view to change \"Height\" within {KEY_WAIT_S} s; it stayed {before}")
    # The stored height is the eye's height negated: rising makes it smaller.
    if float(after.replace(",", ".")) >= float(before.replace(",", ".")):
        fail(f"expected Page Up to make the stored height smaller (the eye rises); it went from {before} to {after}")
    ok(f"Page Up held over the view: \"Height\" read through AT-SPI went from {before} to {after}")


def percentile(samples, fraction):
    """The sample below which this fraction of them lies (nearest rank)."""
    ordered = sorted(samples)
    return ordered[min(len(ordered) - 1, max(0, round(fraction * len(ordered)) - 1))]


def spread(samples):
    ms = [s * 1000 for s in samples]
    return (f"median {statistics.median(ms):.1f} ms, 99th percentile {percentile(ms, 0.99):.1f}, "
            f"min {min(ms):.1f}, max {max(ms):.1f} over {len(ms)}")


def check_picture_named(nodes, pictures):
    """Ctrl+S over the view saves a picture into PICTURES; the status bar
    "Status" then reads its file's name, and says so in a text-change event,
    as a screen reader hears it."""
    from gi.repository import GLib
    # The default data lies nowhere on the earth: until there is news the
    # status line is hidden, and not in the tree.
    if any(n.name == "Status" and n.showing for n in nodes):
        fail("expected no \"Status\" shown while it has nothing to say")
    inserted = []

    def on_text(event):
        if event.source.name == "Status":
            inserted.append(event.any_data)

    pyatspi.Registry.registerEventListener(on_text, "object:text-changed:insert")
    context = GLib.MainContext.default()
    ticker = GLib.timeout_add(TAB_POLL_MS, lambda: True)
    try:
        xdotool("key", "ctrl+s")
        deadline = time.monotonic() + KEY_WAIT_S
        while not inserted and time.monotonic() < deadline:
            context.iteration(True)
    finally:
        GLib.source_remove(ticker)
        pyatspi.Registry.deregisterEventListener(on_text, "object:text-changed:insert")
    saved = sorted(os.listdir(pictures))
    if len(saved) != 1 or not re.fullmatch(r"quarvel-\d{4}(-\d\d){5}\.png", saved[0]):
        fail(f"expected one picture named by the time in {pictures} after Ctrl+S; it holds {saved}")
    if not inserted or saved[0] not in inserted[-1]:
        fail(f"expected a text change of \"Status\" naming {saved[0]} within {KEY_WAIT_S} s; heard {inserted}")
    status = by_name(walk(nodes[0].acc), "Status")
    if status.acc.getRole() != pyatspi.ROLE_STATUS_BAR:
        fail(f"expected \"Status\" to be a status bar; it is {status.role}")
    text = read_text(status.acc)
    if text is None or os.path.join(pictures, saved[0]) not in text:
        fail(f"expected \"Status\" to read the picture's file; it reads {text!r}")
    ok(f"Ctrl+S: \"Status\" (a status bar) reads and announces \"{text}\"")


def time_tabs():
    """Tab over the panel as a user does and time each press up to the moment
    the focused control's name, role and description have been read, as a
    screen reader reads them when told of the focus change. The keys go to
    the window that has the keyboard, the viewer's since the view was clicked;
    the clock starts before xdotool is run, so its start-up counts too."""
    from gi.repository import GLib
    focused = []

    def on_focus(event):
        if event.detail1:
            focused.append(event.source)

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    context = GLib.MainContext.default()
    # Wakes the loop below while it waits for an event.
    ticker = GLib.timeout_add(TAB_POLL_MS, lambda: True)
    times, spoken = [], []
    try:
        for _ in range(TAB_PRESSES):
            time.sleep(TAB_PAUSE_S)
            while context.iteration(False):
                pass
            focused.clear()
            start = time.monotonic()
            xdotool("key", "Tab")
            deadline = start + TAB_WAIT_S
            while not focused and time.monotonic() < deadline:
                context.iteration(True)
            if not focused:
                fail(f"expected a focus change through AT-SPI within {TAB_WAIT_S} s of a Tab; none came")
            acc = focused[-1]
            said = (acc.name, acc.getRoleName(), acc.description)
            times.append(time.monotonic() - start)
            spoken.append(said[0])
    finally:
        GLib.source_remove(ticker)
        pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")
    return times, spoken


def measure(app, nodes):
    height = by_name(nodes, "Height").acc
    calls = []
    for _ in range(LATENCY_CALLS):
        start = time.monotonic()
        height.queryText().getText(0, -1)
        calls.append(time.monotonic() - start)
    app.clear_cache()
    start = time.monotonic()
    tree = walk(app)
    tree_s = time.monotonic() - start
    app.clear_cache()
    start = time.monotonic()
    found = pyatspi.findDescendant(app, lambda acc: acc.name == "Map X")
    find_s = time.monotonic() - start
    if found is None:
        fail("expected to find \"Map X\" in a search of the tree; it was not found")
    tabs, spoken = time_tabs()
    report = (f"text of one read-out (\"Height\"): {spread(calls)} calls\n"
              f"the whole tree ({len(tree)} objects, read afresh): {tree_s:.2f} s\n"
              f"finding the box \"Map X\" by a search from the application: {find_s:.2f} s\n"
              f"Tab to the focused control's name, role and description: {spread(tabs)} presses "
              f"({', '.join(spoken)})\n")
    with open(f"{ARTIFACTS}/atspi-latency.txt", "w") as out:
        out.write(report)
    ok("measured:\n  " + report.rstrip("\n").replace("\n", "\n  "))


def main():
    if len(sys.argv) not in (4, 5) or sys.argv[4:] not in ([], ["--measure"]):
        raise SystemExit("usage: atspi_check.py PID WINDOW ARTIFACTS [--measure]")
    app = find_app(int(sys.argv[1]))
    start = time.monotonic()
    nodes = walk(app)
    walk_s = time.monotonic() - start
    write_tree(nodes)
    ok(f"read {len(nodes)} nodes in {walk_s:.1f} s (atspi-tree.txt)")
    check_tree(nodes)
    check_key_moves_height(nodes, sys.argv[2])
    if os.environ.get("PICTURES"):
        check_picture_named(nodes, os.environ["PICTURES"])
    if sys.argv[4:] == ["--measure"]:
        measure(app, nodes)


ARTIFACTS = sys.argv[3] if len(sys.argv) > 3 else "."
TREE_FILE = f"{ARTIFACTS}/atspi-tree.txt"

if __name__ == "__main__":
    main()
