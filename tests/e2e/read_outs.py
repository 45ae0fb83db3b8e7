#!/usr/bin/python3
"""read_outs.py PID NAME...: the texts of the viewer's (process PID) controls
named NAME, one a line in the order asked, read through AT-SPI as a screen
reader reads them. Exits 1, saying why on standard error, while the viewer
or one of them is not in the tree: the caller tries again. Needs the
viewer's session bus.
"""

import sys

import pyatspi


def children(acc):
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield child


def viewer(pid):
    for app in children(pyatspi.Registry.getDesktop(0)):
        try:
            if app.get_process_id() == pid:
                return app
        except Exception:  # an application that ended meanwhile
            continue
    return None


def named(acc, names, found):
    for child in children(acc):
        if child.name in names and child.name not in found:
            found[child.name] = child
        named(child, names, found)


def main():
    if len(sys.argv) < 3:
        raise SystemExit("usage: read_outs.py PID NAME...")
    app = viewer(int(sys.argv[1]))
    if app is None:
        raise SystemExit(f"read_outs: the viewer (pid {sys.argv[1]}) is not on the accessibility bus")
    found = {}
    named(app, set(sys.argv[2:]), found)
    for name in sys.argv[2:]:
        if name not in found:
            raise SystemExit(f"read_outs: the viewer has no control named {name!r}")
        text = found[name].queryText()
        print(text.getText(0, text.characterCount))


if __name__ == "__main__":
    main()
