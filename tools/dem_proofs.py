#!/usr/bin/python3
"""dem_proofs.py - the measures tools/dem-proofs.sh takes of one imported DEM.

  heights FOLDER RASTER REPORT   the 16-bit heights read back against the
                                 raster's own, resampled onto the area as the
                                 import resamples it (REPORT is the import's)
  flight PID FOLDER OUT [--views] [--overview]
                                 flies the running viewer (process PID, on
                                 the accessibility bus) over FOLDER's import:
                                 the start view and a Fix-height view a few
                                 seconds later (--views), Up held 5 s, and
                                 the views from above the area looking
                                 straight down (--overview); screenshots go
                                 to OUT
Each prints "key value" lines, which the shell script tabulates.

The viewer is read through AT-SPI, as a screen reader reads it, and driven
with real X input (xdotool); the view is cut from screenshots (ImageMagick).
Needs the system's Python with pyatspi, numpy and GDAL.
"""

import math
import re
import subprocess
import sys
import time

import numpy as np
from osgeo import gdal, osr

import pyatspi

gdal.UseExceptions()

GRID = 2048  # samples a side of heightmap16.raw
LEVELS_PER_UNIT = 20  # heightmap16.raw samples in one world unit of height
CENTRE = 1023  # the grid point at world x = 0, z = 0
VERTICAL_FOV = 55.0  # degrees, the viewer's projection

# A pixel is fog grey when its channels lie within this of each other and
# each inside this range.
GREY_SPREAD = 6
GREY_RANGE = (100, 200)
# The sky of the overview flight is one colour nothing on the ground has;
# where neither sky nor terrain is drawn the view keeps its clear colour,
# black, darker than any lit ground.
MARKER_SKY = (255, 0, 255)
MARKER_TOLERANCE = 40
CLEAR_MOST = 3

APP_WAIT_S = 60
FRAME_WAIT_S = 60
FIX_HEIGHT_WAIT_S = 5  # "a few seconds later"
HOLD_S = 5.0
SETTLE_S = 1.0
POLL_S = 0.05
MOVE_WAIT_S = 90
# The eye is over the area's centre within this share of its larger side.
CENTRE_TOLERANCE = 0.02


def placement(folder):
    values = {}
    with open(f"{folder}/placement.txt") as f:
        for line in f.read().splitlines()[1:]:
            key, _, value = line.partition(" = ")
            values[key.strip()] = value.strip()
    numbers = {k: [float(x) for x in v.split()] for k, v in values.items()
               if k not in ("crs_wkt", "crs_name", "epsg")}
    numbers["crs_wkt"] = values["crs_wkt"]
    return numbers


def area_of(p):
    column, row, width, height = (int(v) for v in p["area_samples"])
    return column, row, width, height


def samples(folder):
    return np.fromfile(f"{folder}/heightmap16.raw", dtype="<i2").reshape(GRID, GRID)


# --- (a) the heights read back ------------------------------------------------

def resampling_of(report, area, raster):
    """The resampling the import's report names; where it names none, the
    one the import chooses: smooth where the area has more samples than the
    raster, bilinear where fewer."""
    with open(report) as f:
        found = re.search(r"heights resampled (\w+)", f.read())
    if found:
        return found.group(1)
    return "cubicspline" if area > raster.RasterXSize * raster.RasterYSize else "bilinear"


def in_metres(raster):
    """The raster as the import reads it: metres, NaN where there is no data."""
    source = gdal.Open(raster)
    band = source.GetRasterBand(1)
    z = band.ReadAsArray().astype(np.float64)
    nodata = band.GetNoDataValue()
    if nodata is not None:
        z[z == np.float64(np.float32(nodata))] = np.nan
    z = z * (band.GetScale() or 1) + (band.GetOffset() or 0)
    grid = gdal.GetDriverByName("MEM").Create("", source.RasterXSize, source.RasterYSize, 1, gdal.GDT_Float32)
    grid.SetGeoTransform(source.GetGeoTransform())
    grid.SetProjection(source.GetProjection())
    grid.GetRasterBand(1).WriteArray(z.astype(np.float32))
    grid.GetRasterBand(1).SetNoDataValue(float("nan"))
    return grid


def measure_heights(folder, raster, report):
    p = placement(folder)
    column, row, width, height = area_of(p)
    (ox, oy), (cx, _), (_, ry) = p["origin"], p["column_step"], p["row_step"]
    # The area's edges: half a step beyond its outer samples' centres.
    left, top = ox + (column - 0.5) * cx, oy + (row - 0.5) * ry
    right, bottom = left + width * cx, top + height * ry
    grid = in_metres(raster)
    resampling = resampling_of(report, width * height, grid)
    warped = gdal.Warp("", grid, format="MEM", outputType=gdal.GDT_Float32, srcNodata="nan",
                       dstNodata="nan", dstSRS=p["crs_wkt"], outputBounds=(left, bottom, right, top),
                       width=width, height=height, resampleAlg=resampling)
    own = warped.GetRasterBand(1).ReadAsArray().astype(np.float64)
    metres_per_sample = p["metres_per_step"][0] / LEVELS_PER_UNIT / p["exaggeration"][0]
    read = samples(folder)[row:row + height, column:column + width].astype(np.float64)
    back = (read - p["sea_level_sample"][0]) * metres_per_sample
    data = ~np.isnan(own)
    levels = np.abs(back[data] - own[data]) / metres_per_sample
    print(f"exaggeration {p['exaggeration'][0]:.6g}")
    print(f"resampling {resampling}")
    print(f"metres_per_sample {metres_per_sample:.4g}")
    print(f"compared {int(data.sum())}")
    print(f"largest_difference_levels {levels.max():.4f}")
    print(f"largest_difference_m {levels.max() * metres_per_sample:.3f}")


# --- the running viewer -------------------------------------------------------

def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def children(acc):
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield child


def find_app(pid):
    deadline = time.monotonic() + APP_WAIT_S
    while time.monotonic() < deadline:
        for app in children(pyatspi.Registry.getDesktop(0)):
            try:
                if app.get_process_id() == pid and app.childCount > 0:
                    return app
            except Exception:  # an application that ended meanwhile
                continue
        time.sleep(0.3)
    raise SystemExit(f"dem_proofs: the viewer (pid {pid}) is not on the accessibility bus after {APP_WAIT_S} s")


class Viewer:
    """The viewer's controls by their accessible names, read and clicked."""

    def __init__(self, pid):
        self.app = find_app(pid)
        self.controls = {}
        for acc in self.walk():
            if acc.name and acc.name not in self.controls:
                self.controls[acc.name] = acc

    def walk(self):
        stack = [self.app]
        while stack:
            acc = stack.pop()
            yield acc
            stack.extend(children(acc))

    def text(self, name):
        acc = self.controls[name]
        try:
            return acc.queryText().getText(0, -1)
        except NotImplementedError:
            return str(acc.queryValue().currentValue)

    def number(self, name):
        return float(self.text(name).replace(",", "."))

    def status_text(self):
        """The status line as shown now, looked up afresh: it is shown and
        hidden with what it has to say."""
        for acc in self.walk():
            if acc.getRole() == pyatspi.ROLE_STATUS_BAR:
                return " ".join((acc.queryText().getText(0, -1) or acc.name).split())
        return ""

    def extents(self, name):
        return self.controls[name].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)

    def click(self, name):
        x, y, w, h = self.extents(name)
        xdotool("mousemove", x + w // 2, y + h // 2, "click", "1")

    def point_in_view(self, fx, fy):
        """The pointer at a fraction of the view's width and height."""
        x, y, w, h = self.extents("Terrain view")
        xdotool("mousemove", x + int(fx * (w - 1)), y + int(fy * (h - 1)))

    def look_level(self):
        """The pointer at the view's centre, looking level along the start
        heading, and a click there: the keys go to the control with the
        focus, and a switch clicked before would take the first arrow key
        for itself."""
        self.point_in_view(0.5, 0.5)
        xdotool("click", "1")

    def eye(self):
        """The eye's x, height and z in world units (the read-outs are negated)."""
        return -self.number("Position X"), -self.number("Height"), -self.number("Position Z")

    def shot(self, path):
        x, y, w, h = self.extents("Terrain view")
        subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", path], check=True)
        return path


def pixels(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True, capture_output=True, text=True)
    w, h = (int(v) for v in size.stdout.split())
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    return np.frombuffer(raw, dtype=np.uint8).reshape(h, w, 3).astype(np.int16)


def fog_grey(rgb):
    spread = rgb.max(axis=2) - rgb.min(axis=2)
    inside = ((rgb >= GREY_RANGE[0]) & (rgb <= GREY_RANGE[1])).all(axis=2)
    return (spread <= GREY_SPREAD) & inside


def no_data_grey(rgb):
    """The dark grey of the ground picture's padding and of no data, lit:
    as even as fog grey, and darker."""
    spread = rgb.max(axis=2) - rgb.min(axis=2)
    return (spread <= GREY_SPREAD) & (rgb.max(axis=2) < GREY_RANGE[0])


def marker_sky(rgb):
    return (np.abs(rgb - np.array(MARKER_SKY)) <= MARKER_TOLERANCE).all(axis=2)


def cleared(rgb):
    return (rgb <= CLEAR_MOST).all(axis=2)


def say(key, value):
    print(f"{key} {value}", flush=True)


def wait_for_frames(viewer):
    deadline = time.monotonic() + FRAME_WAIT_S
    while time.monotonic() < deadline:
        if viewer.number("Frames per second") > 0:
            return
        time.sleep(0.3)
    raise SystemExit(f"dem_proofs: no frame drawn within {FRAME_WAIT_S} s")


def views(viewer, out):
    """The start view, untouched, then Fix height on and a few seconds later."""
    rgb = pixels(viewer.shot(f"{out}/start.png"))
    say("start_fog_grey", f"{fog_grey(rgb).mean():.4f}")
    say("start_no_data_grey", f"{no_data_grey(rgb).mean():.4f}")
    say("start_eye", "%.1f %.1f %.1f" % viewer.eye())
    say("start_status", viewer.status_text())
    viewer.click("Fix height")
    time.sleep(FIX_HEIGHT_WAIT_S)
    rgb = pixels(viewer.shot(f"{out}/fixed.png"))
    say("fixed_fog_grey", f"{fog_grey(rgb).mean():.4f}")
    say("fixed_no_data_grey", f"{no_data_grey(rgb).mean():.4f}")
    say("fixed_eye", "%.1f %.1f %.1f" % viewer.eye())
    say("fixed_status", viewer.status_text())


def ground_covered(viewer, p):
    """Up held HOLD_S seconds, looking level and north, Fix height on: the
    ground covered, in metres, from the position read-outs."""
    if not viewer.controls["Fix height"].getState().contains(pyatspi.STATE_CHECKED):
        viewer.click("Fix height")
    viewer.look_level()
    time.sleep(SETTLE_S)
    say("up_pitch_heading", f"{viewer.text('Pitch')} {viewer.text('Heading')}")
    x0, _, z0 = viewer.eye()
    start = time.monotonic()
    xdotool("keydown", "Up")
    time.sleep(HOLD_S)
    xdotool("keyup", "Up")
    held = time.monotonic() - start
    time.sleep(SETTLE_S)
    x1, _, z1 = viewer.eye()
    metres = math.hypot((x1 - x0) * p["column_step"][0], (z1 - z0) * p["row_step"][1])
    say("up_held_s", f"{held:.2f}")
    say("up_units", f"{math.hypot(x1 - x0, z1 - z0):.1f}")
    say("up_metres", f"{metres:.0f}")
    say("up_fps", viewer.text("Frames per second"))
    status = viewer.status_text()
    say("up_status", status)
    # The speed the status line gives, where it gives one, for the ground
    # that held time should cover.
    speed = re.search(r"([0-9][0-9,.]*) m/s", status)
    if speed:
        expected = float(speed.group(1).replace(",", "")) * held
        say("up_expected_metres", f"{expected:.0f}")


def hold_until(viewer, keys, reached, timeout):
    """Holds KEYS until reached(eye) or the time is up; True when reached."""
    deadline = time.monotonic() + timeout
    for key in keys:
        xdotool("keydown", key)
    try:
        while time.monotonic() < deadline:
            if reached(viewer.eye()):
                return True
            time.sleep(POLL_S)
        return False
    finally:
        for key in reversed(keys):
            xdotool("keyup", key)


def go_to(viewer, axis, target, plus_key, minus_key, tolerance):
    """The eye along one map axis (0: x, 2: z) to within tolerance of target:
    fast (right Shift) while far, then at the plain speed."""
    for fast in (True, False, False):
        here = viewer.eye()[axis]
        if abs(here - target) <= tolerance:
            return
        key = plus_key if target > here else minus_key
        past = (lambda e: e[axis] >= target) if target > here else (lambda e: e[axis] <= target)
        hold_until(viewer, ["Shift_R", key] if fast else [key], past, MOVE_WAIT_S)
        time.sleep(SETTLE_S)


def overview(viewer, folder, p, out):
    """Over the area's centre, looking straight down: at the height where the
    view's footprint just fits inside the area, and where it holds the whole
    area; the ground's share of the view at each."""
    column, row, width, depth = area_of(p)
    if viewer.controls["Fix height"].getState().contains(pyatspi.STATE_CHECKED):
        viewer.click("Fix height")  # rising is free flight
    viewer.look_level()
    cx, cz = column + width / 2 - 0.5 - CENTRE, row + depth / 2 - 0.5 - CENTRE
    tolerance = CENTRE_TOLERANCE * max(width, depth)
    go_to(viewer, 0, cx, "KP_6", "KP_4", tolerance)  # east is +x
    go_to(viewer, 2, cz, "KP_2", "KP_8", tolerance)  # south is +z
    viewer.point_in_view(0.5, 1.0)  # straight down, heading north
    lowest = samples(folder)[row:row + depth, column:column + width].min() / LEVELS_PER_UNIT
    half = math.tan(math.radians(VERTICAL_FOV / 2))
    _, _, w, h = viewer.extents("Terrain view")
    aspect = w / h
    for name, side in (("fit", min(width / aspect, depth)), ("whole", max(width / aspect, depth))):
        target = lowest + side / 2 / half
        reached = hold_until(viewer, ["Shift_R", "Prior"], lambda e: e[1] >= target, MOVE_WAIT_S)
        time.sleep(SETTLE_S)
        rgb = pixels(viewer.shot(f"{out}/overview-{name}.png"))
        sky, grey = marker_sky(rgb) | cleared(rgb), fog_grey(rgb)
        x, y, z = viewer.eye()
        say(f"overview_{name}_target", f"{target:.0f}")
        say(f"overview_{name}_eye", f"{x:.0f} {y:.0f} {z:.0f}" + ("" if reached else " (not reached)"))
        say(f"overview_{name}_pitch", viewer.text("Pitch"))
        say(f"overview_{name}_ground", f"{(~sky & ~grey).mean():.4f}")
        say(f"overview_{name}_sky", f"{sky.mean():.4f}")  # or the clear colour
        say(f"overview_{name}_fog_grey", f"{grey.mean():.4f}")
        say(f"overview_{name}_no_data_grey", f"{no_data_grey(rgb).mean():.4f}")  # ground, of no data


def flight(pid, folder, out, options):
    viewer = Viewer(pid)
    p = placement(folder)
    wait_for_frames(viewer)
    time.sleep(SETTLE_S)
    x, y, w, h = viewer.extents("Terrain view")
    say("view", f"{w}x{h}")
    say("view_on_screen", f"{w}x{h}+{x}+{y}")
    if "--views" in options:
        views(viewer, out)
    ground_covered(viewer, p)
    if "--overview" in options:
        overview(viewer, folder, p, out)


def main():
    if len(sys.argv) >= 5 and sys.argv[1] == "heights":
        measure_heights(*sys.argv[2:5])
    elif len(sys.argv) >= 5 and sys.argv[1] == "flight":
        flight(int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5:])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
