#!/usr/bin/env bash
# flight-distance.sh FOLDER [SECONDS] [PIN...]: the ground the built viewer
# covers holding Up for SECONDS (5) over the data folder FOLDER, under a
# private Xvfb, read from the position read-outs (Position X and Z) through
# the accessibility bus as a screen reader reads them. PIN, if given, is put
# before the viewer (e.g. taskset -c 0,1) to run it on fewer cores. Keys
# named in PRESS (xdotool's names, e.g. PRESS="plus minus") are tapped first.
# Prints the frame rate seen, the distance in world units and, where the
# folder has placement.txt, in metres. Needs xvfb, xdotool, dbus-daemon,
# at-spi2-core and python3-pyatspi. Run from the repository's folder after a
# build.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb.sh"

folder=$(realpath "$1")
seconds=${2:-5}
shift $(($# < 2 ? $# : 2))
viewer=$(realpath "${QUARVEL:-build/bin/quarvel}")

work=$(mktemp -d)
at_exit 'rm -rf "$work"'
start_xvfb -screen 0 1280x1024x24
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
out=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS=${out%%$'\n'*}
bus=${out##*$'\n'}
at_exit 'kill "$bus" 2>/dev/null'

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@" "$viewer" "$folder" >"$work/viewer.txt" 2>&1 &
pid=$!
at_exit 'kill "$pid" 2>/dev/null'

/usr/bin/python3 - "$pid" "$seconds" "$folder" ${PRESS:-} <<'PY'
import math, re, subprocess, sys, time
import pyatspi

pid, seconds, folder, press = int(sys.argv[1]), float(sys.argv[2]), sys.argv[3], sys.argv[4:]

def find(acc, names, found):
    if acc.name in names:
        found[acc.name] = acc
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            find(child, names, found)
    return found

names = {"Position X", "Position Z", "Frames per second"}
controls = {}
deadline = time.monotonic() + 60
while time.monotonic() < deadline and len(controls) < 2:
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid and app.childCount > 0:
            controls = find(app, names, {})
    time.sleep(0.5)
if "Position X" not in controls or "Position Z" not in controls:
    sys.exit("the viewer's position read-outs did not appear on the accessibility bus within 60 s")

def read(name):
    text = controls[name].queryText()
    return float(text.getText(0, -1).replace(",", "."))

window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Quarvel$"],
                        capture_output=True, text=True, check=True).stdout.split()[0]
time.sleep(3)  # the scene built and the frames going
# The pointer at the view's centre looks level along the start heading.
# A click gives the view the focus; the keys go where the focus is.
subprocess.run(["xdotool", "mousemove", "--window", window, str(192 + 553 // 2), str(8 + 417 // 2), "click", "1"],
               check=True)
time.sleep(1)
for key in press:
    subprocess.run(["xdotool", "key", key], check=True)
    time.sleep(0.2)
x0, z0 = read("Position X"), read("Position Z")
subprocess.run(["xdotool", "keydown", "Up"], check=True)
time.sleep(seconds)
subprocess.run(["xdotool", "keyup", "Up"], check=True)
time.sleep(1)
x1, z1 = read("Position X"), read("Position Z")
units = math.hypot(x1 - x0, z1 - z0)
fps = ""
if "Frames per second" in controls:
    fps = controls["Frames per second"].queryText().getText(0, -1)
metres = ""
try:
    placement = open(f"{folder}/placement.txt").read()
    step = float(re.search(r"^metres_per_step = (\S+)", placement, re.M).group(1))
    metres = f", {units * step:.0f} m"
except (OSError, AttributeError):
    pass
print(f"held Up {seconds:g} s: from x {x0:g} z {z0:g} to x {x1:g} z {z1:g}: {units:.1f} units{metres} "
      f"(frames a second at the end: {fps or '?'})")
PY
