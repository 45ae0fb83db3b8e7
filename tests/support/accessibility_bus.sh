#!/bin/sh
# accessibility_bus.sh COMMAND...: runs COMMAND with Qt's accessibility on,
# as a screen reader listening turns it on: on a session bus of its own,
# whose accessibility bus is started first, with Qt told to stay on. Qt
# hands no change to anyone while it is off.
exec dbus-run-session -- sh -c '
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null ||
    { echo "expected the accessibility bus (package at-spi2-core) to start" >&2; exit 1; }
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec "$@"' sh "$@"
