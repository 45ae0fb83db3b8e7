#!/usr/bin/python3
"""box_text.py PID [TITLE]: the text of the message box that the viewer
(process PID) shows, titled TITLE when given, as a screen reader gets it
through AT-SPI: each label's text, one a line; the button's caption is no
label. Exits 1, saying why on standard error, while the viewer or its box is
not in the tree yet (a box just mapped may not be): the caller tries again.
Needs the viewer's session bus.
"""

import sys

import pyatspi

# A message box is an alert; a dialog of another kind would be a dialog.
BOX_ROLES = (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG)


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


def shown_boxes(app, title):
    for window in children(app):
        if window.getRole() not in BOX_ROLES or not window.getState().contains(pyatspi.STATE_SHOWING):
            continue
        if title is None or window.name == title:
            yield window


def label_texts(acc):
    for child in children(acc):
        if child.getRole() == pyatspi.ROLE_LABEL and child.name:
            yield child.name
        yield from label_texts(child)


def main():
    if len(sys.argv) not in (2, 3):
        raise SystemExit("usage: box_text.py PID [TITLE]")
    pid = int(sys.argv[1])
    title = sys.argv[2] if len(sys.argv) == 3 and sys.argv[2] else None
    app = viewer(pid)
    if app is None:
        raise SystemExit(f"box_text: the viewer (pid {pid}) is not on the accessibility bus")
    for box in shown_boxes(app, title):
        texts = list(label_texts(box))
        if texts:
            print("\n".join(texts))
            return
    raise SystemExit(f"box_text: the viewer shows no box{f' titled {title!r}' if title else ''} with text")


if __name__ == "__main__":
    main()
