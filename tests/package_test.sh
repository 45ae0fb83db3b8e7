#!/usr/bin/env bash
# package_test.sh: the Debian package from end to end. Builds it with cpack in
# a scratch folder of the build, checks it with lintian (an E: fails),
# appstreamcli and desktop-file-validate, installs it with dpkg -i, checks its
# files, starts the installed viewer under a private Xvfb and closes it, runs
# quarvel-make-terrain, then removes the package (dpkg -r, then --purge) and
# checks that none of its files is left. The package is purged on any exit.
#
# It installs into the system, so it needs root, and it never touches a
# quarvel package or files it did not put there itself: then it skips (77).
# From the environment: what the e2e cases get (tests/CMakeLists.txt).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
E2E_TOOLS=$here/../tools
. "$here/e2e/lib.sh"

PACKAGE=quarvel
CASE=package
ART=$E2E_ARTIFACTS/$CASE
SCRATCH=$QUARVEL_BUILD_DIR/package-test
# The package tests of all builds on this machine take turns: each installs
# into the same system.
LOCK=/tmp/quarvel-package-test.lock
LOCK_WAIT_SECONDS=600

# What the package must hold, and where the install rules lay it out.
EXPECTED_FILES=(
  /usr/bin/quarvel
  /usr/bin/quarvel-make-terrain
  /usr/libexec/quarvel/quarvel
  /usr/libexec/quarvel/terrain
  /usr/share/quarvel/terrain/heightmap.raw
  /usr/share/quarvel/terrain/ba.jpg
  /usr/share/quarvel/terrain/sky.bmp
  /usr/share/applications/quarvel.desktop
  /usr/share/icons/hicolor/32x32/apps/quarvel.png
  /usr/share/metainfo/org.quarvel.quarvel.metainfo.xml
  /usr/share/man/man1/quarvel.1.gz
  /usr/share/man/man1/quarvel-make-terrain.1.gz
  /usr/share/doc/quarvel/copyright
  /usr/share/doc/quarvel/changelog.Debian.gz
)
# Libraries the viewer and the data tool link, so dpkg-shlibdeps must have
# named their packages.
EXPECTED_DEPENDS=(libc6 libqt6widgets6 libqt6gui6 libopengl0 libgdal32)

package_status() { dpkg-query -W -f='${db:Status-Status}' "$PACKAGE" 2>/dev/null || true; }

# Each path of the package that exists now, one a line (directories too).
present_paths() {
  local p
  while read -r p; do
    if [ -e "$p" ] || [ -L "$p" ]; then echo "$p"; fi
  done <"$SCRATCH/paths.txt"
}

INSTALLED=0
purge_on_exit() {
  if [ "$INSTALLED" = 1 ]; then
    dpkg --purge "$PACKAGE" >>"$ART/purge-on-exit.txt" 2>&1
  fi
}

mkdir -p "$ART"
[ "$(id -u)" -eq 0 ] || skip "dpkg -i installs into the system and needs root; this runs as $(id -un)"
for tool in cpack lintian appstreamcli desktop-file-validate dpkg-shlibdeps man; do
  command -v "$tool" >/dev/null || fail "expected $tool (tools/install-deps.sh installs it); it is missing"
done
exec 9>"$LOCK"
flock -w "$LOCK_WAIT_SECONDS" 9 || skip "another package test held $LOCK for $LOCK_WAIT_SECONDS s"
status=$(package_status)
case $status in
  "" | not-installed) ;;
  *) skip "a $PACKAGE package this test did not install is on the system (dpkg status: $status); dpkg --purge $PACKAGE first" ;;
esac

e2e_begin "$CASE"
at_exit purge_on_exit  # at exit, before the viewer and the server are stopped

# --- the package ------------------------------------------------------------
rm -rf "$SCRATCH"
mkdir -p "$SCRATCH"
cpack -G DEB --config "$QUARVEL_BUILD_DIR/CPackConfig.cmake" -B "$SCRATCH" >"$ART/cpack.txt" 2>&1 ||
  fail "expected cpack -G DEB to make the package; see $ART/cpack.txt"
debs=("$SCRATCH"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb from cpack; found: ${debs[*]}"
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$deb")" = "${PACKAGE}_${version}_amd64.deb" ] ||
  fail "expected the file name ${PACKAGE}_${version}_amd64.deb; it is $(basename "$deb")"
dpkg-deb -c "$deb" >"$ART/contents.txt"
owners=$(awk '{print $2}' "$ART/contents.txt" | sort -u)
[ "$owners" = root/root ] || fail "expected every file owned by root/root; owners: $owners"
depends=$(dpkg-deb -f "$deb" Depends)
for d in "${EXPECTED_DEPENDS[@]}"; do
  [[ ", $depends," == *", $d "* || ", $depends," == *", $d,"* ]] ||
    fail "expected the dependencies computed from the binaries to name $d; Depends: $depends"
done
pass "$(basename "$deb"): owned by root, Depends: $depends"

# lintian's status: 0 with no errors, 1 with errors, anything else: it failed.
lintian_status=0
lintian --info "$deb" >"$ART/lintian.txt" 2>&1 || lintian_status=$?
if [ "$lintian_status" -ne 0 ] || grep -q '^E:' "$ART/lintian.txt"; then
  fail "expected lintian to find no errors; status $lintian_status, $ART/lintian.txt: $(grep '^E:' "$ART/lintian.txt" || tail -n 5 "$ART/lintian.txt")"
fi
pass "lintian: no errors; $(grep -c '^[WI]:' "$ART/lintian.txt" || true) warnings and notes ($ART/lintian.txt)"

dpkg-deb -x "$deb" "$SCRATCH/root"
appstreamcli validate --no-net "$SCRATCH/root/usr/share/metainfo/org.quarvel.quarvel.metainfo.xml" \
  >"$ART/appstream.txt" 2>&1 || fail "expected valid AppStream metadata; see $ART/appstream.txt"
desktop-file-validate "$SCRATCH/root/usr/share/applications/quarvel.desktop" >"$ART/desktop-file.txt" 2>&1 ||
  fail "expected a valid desktop entry; see $ART/desktop-file.txt"
pass "metainfo and desktop entry valid"

# --- installed -----------------------------------------------------------------
# Each line of dpkg-deb -c: mode, owner, size, date, time, ./path[/] [-> target].
awk '{ p = substr($6, 2); sub(/\/$/, "", p); if (p != "") print p }' "$ART/contents.txt" >"$SCRATCH/paths.txt"
present_paths >"$SCRATCH/before.txt"
while read -r p; do
  [ -d "$p" ] && [ ! -L "$p" ] ||
    skip "$p is on the system already, not from a $PACKAGE package; the test would overwrite and then delete it"
done <"$SCRATCH/before.txt"

INSTALLED=1
dpkg -i "$deb" >"$ART/dpkg-install.txt" 2>&1 || fail "expected dpkg -i to install the package; see $ART/dpkg-install.txt"
[ "$(package_status)" = installed ] || fail "expected dpkg to call $PACKAGE installed; its status is $(package_status)"
dpkg -L "$PACKAGE" >"$ART/dpkg-L.txt"
for f in "${EXPECTED_FILES[@]}"; do
  grep -qx -- "$f" "$ART/dpkg-L.txt" || fail "expected $f among the package's files (dpkg -L); it is not"
  [ -e "$f" ] || fail "expected $f installed; it is missing"
done
[ "$(readlink /usr/libexec/quarvel/terrain)" = ../../share/quarvel/terrain ] ||
  fail "expected /usr/libexec/quarvel/terrain to link to ../../share/quarvel/terrain; it is $(readlink /usr/libexec/quarvel/terrain)"
[ -f /usr/libexec/quarvel/terrain/sky.bmp ] || fail "expected the sky beside the executable, through the link"
grep -qx 'Exec=/usr/bin/quarvel' /usr/share/applications/quarvel.desktop ||
  fail "expected the desktop entry to start /usr/bin/quarvel; it has $(grep '^Exec=' /usr/share/applications/quarvel.desktop)"
pass "installed: ${#EXPECTED_FILES[@]} files in place, the data linked beside the executable"

(cd / && exec /usr/bin/quarvel >"$ART/stdout.txt" 2>"$ART/stderr.txt") &
APP_PID=$!
wait_main_window
wait_scene
close_viewer
[ "$EXIT_STATUS" -eq 0 ] || fail "expected exit status 0 after closing the installed viewer; it was $EXIT_STATUS"
left=$(pgrep -f -- /usr/libexec/quarvel/quarvel || true)
[ -z "$left" ] || fail "expected no installed viewer process left; still running: $left"
pass "the installed viewer starts from / on its data, draws the landscape and closes with status 0"

quarvel-make-terrain --help >"$ART/make-terrain-help.txt" 2>&1 ||
  fail "expected quarvel-make-terrain --help to succeed; see $ART/make-terrain-help.txt"
grep -q -- --seed "$ART/make-terrain-help.txt" || fail "expected --help to name --seed; it said: $(cat "$ART/make-terrain-help.txt")"
LC_ALL=C MANWIDTH=100 man -P cat quarvel-make-terrain >"$ART/make-terrain-man.txt" 2>&1 ||
  fail "expected man quarvel-make-terrain to show its page; see $ART/make-terrain-man.txt"
grep -q -- --seed "$ART/make-terrain-man.txt" || fail "expected the man page to name --seed; see $ART/make-terrain-man.txt"
LC_ALL=C MANWIDTH=100 man -P cat quarvel >"$ART/quarvel-man.txt" 2>&1 || fail "expected man quarvel to show its page"
quarvel-make-terrain --seed 3 --out "$WORK/made" >"$ART/make-terrain.txt" 2>&1 ||
  fail "expected quarvel-make-terrain to write a data folder; see $ART/make-terrain.txt"
for f in heightmap.raw ba.jpg sky.bmp; do
  [ -s "$WORK/made/$f" ] || fail "expected quarvel-make-terrain to write $f; it did not"
done
pass "quarvel-make-terrain: --help and its man page name the options, and it writes a data folder"

# --- removed -------------------------------------------------------------------
# Left behind: what the package put there and was not there before.
left_behind() { present_paths | grep -vxF -f "$SCRATCH/before.txt" || true; }

dpkg -r "$PACKAGE" >"$ART/dpkg-remove.txt" 2>&1 || fail "expected dpkg -r to remove the package; see $ART/dpkg-remove.txt"
left=$(left_behind)
[ -z "$left" ] || fail "expected dpkg -r to leave none of the package's files; left: $left"
dpkg --purge "$PACKAGE" >"$ART/dpkg-purge.txt" 2>&1 || fail "expected dpkg --purge to succeed; see $ART/dpkg-purge.txt"
INSTALLED=0
left=$(left_behind)
[ -z "$left" ] || fail "expected dpkg --purge to leave none of the package's files; left: $left"
! dpkg -s "$PACKAGE" >/dev/null 2>&1 || fail "expected dpkg -s $PACKAGE to say it is not installed; status $(package_status)"
pass "dpkg -r and --purge leave none of its $(wc -l <"$SCRATCH/paths.txt") paths, and dpkg knows it no more"
