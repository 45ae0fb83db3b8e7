#!/usr/bin/env bash
# package_test.sh: the Debian package from end to end. Builds it with cpack in
# a scratch folder of the build while the build's bin/terrain holds an
# imported landscape, and checks that the package ships make_terrain's default
# one all the same; checks it with lintian (an E: fails), appstreamcli
# --pedantic and desktop-file-validate, installs it with dpkg -i, checks its
# files and that GeoTIFFs and the usual DEM files are offered to it, starts
# the installed viewer under a private Xvfb and closes it, runs
# quarvel-make-terrain. Then a throwaway user who is not root flies over their
# own elevation rasters: named to the viewer, and imported into their data
# folder by quarvel-make-terrain; and has a photo refused.
# Finally it removes the package (dpkg -r, then --purge) and checks that none
# of its files is left. The package is purged and the user removed on any exit.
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
  /usr/share/quarvel/terrain/heightmap.raw
  /usr/share/quarvel/terrain/heightmap16.raw
  /usr/share/quarvel/terrain/ba.jpg
  /usr/share/quarvel/terrain/sky.bmp
  /usr/share/applications/quarvel.desktop
  /usr/share/mime/packages/quarvel.xml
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
DEFAULT_DATA=(heightmap.raw heightmap16.raw ba.jpg sky.bmp)
# The rasters that the desktop entry offers to open; the first is GeoTIFF's.
# The shared MIME database defines the first two, the package's own MIME file
# the others.
EXPECTED_MIME_TYPES=(image/tiff application/x-netcdf application/x-srtm-hgt application/x-esri-ascii-grid
  application/x-usgs-dem)
OWN_MIME_FILE=/usr/share/mime/packages/quarvel.xml
# A file of each type the package's MIME file adds, named as they come, with
# what the database tells them by: an SRTM tile's size, an ASCII grid's header.
OWN_MIME_SAMPLES=(N46E007.hgt:application/x-srtm-hgt grid.asc:application/x-esri-ascii-grid
  quad.dem:application/x-usgs-dem)
SRTM_TILE_BYTES=$((1201 * 1201 * 2))
# The installed viewer's landscape against another one: unlike (the dem case's
# bound for a cone against a plain).
LANDSCAPES_DIFFER_RMSE=0.02

# The user who flies over their own data: made by this test and removed at its
# end; the comment tells one left by a killed run from somebody else's.
TEST_USER=quarvel-pkgtest
TEST_USER_COMMENT="Quarvel package test, removed when it ends"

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

test_user_exists() { getent passwd "$TEST_USER" >/dev/null; }

# The user's viewer is stopped first: userdel refuses a user with processes.
remove_test_user() {
  if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; then
    kill "$APP_PID" 2>/dev/null
    wait "$APP_PID" 2>/dev/null
  fi
  APP_PID=
  if test_user_exists; then userdel "$TEST_USER" >>"$ART/userdel.txt" 2>&1; fi
}

# as_user COMMAND...: COMMAND as the test's user, from their home, with only
# the environment a desktop session gives them: no XDG_DATA_HOME or
# XDG_CACHE_HOME, so their folders are the default ones under ~. Every step
# execs the next, so a viewer started so in the background is APP_PID itself.
as_user() {
  cd "$USER_HOME" && exec setpriv --reuid="$USER_UID" --regid="$USER_GID" --init-groups -- \
    env -i HOME="$USER_HOME" USER="$TEST_USER" LOGNAME="$TEST_USER" PATH=/usr/local/bin:/usr/bin:/bin \
    LANG=C.UTF-8 DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$USER_RUNTIME" QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 \
    "$@"
}

# viewer_run NAME: waits for the started viewer's landscape, looking level
# (look_level_on_scene), keeps it as NAME.png, closes the viewer and expects
# status 0; its output goes to NAME-stdout.txt and NAME-stderr.txt.
viewer_run() {
  wait_main_window
  wait_level_scene
  shot_settled "$1"
  view_parts
  close_viewer
  [ "$EXIT_STATUS" -eq 0 ] || fail "expected exit status 0 after closing the viewer ($1); it was $EXIT_STATUS"
  local left
  left=$(pgrep -f -- /usr/libexec/quarvel/quarvel || true)
  [ -z "$left" ] || fail "expected no installed viewer process left ($1); still running: $left"
  mv "$ART/stdout.txt" "$ART/$1-stdout.txt"
  mv "$ART/stderr.txt" "$ART/$1-stderr.txt"
}

# unlike_default NAME: NAME.png shows another landscape than the package's,
# on the ground nearby (the sky is the same).
unlike_default() {
  local r
  r=$(rmse_in package-default "$1" "$LOW_TENTH")
  fcheck "$r > $LANDSCAPES_DIFFER_RMSE" ||
    fail "expected $1.png to show the user's landscape, not the package's; RMSE on the ground nearby against package-default.png is only $r"
}

mkdir -p "$ART"
[ "$(id -u)" -eq 0 ] || skip "dpkg -i installs into the system and needs root; this runs as $(id -un)"
for tool in cpack lintian appstreamcli desktop-file-validate dpkg-shlibdeps man gio useradd userdel setpriv; do
  command -v "$tool" >/dev/null || fail "expected $tool (tools/install-deps.sh installs it); it is missing"
done
exec 9>"$LOCK"
flock -w "$LOCK_WAIT_SECONDS" 9 || skip "another package test held $LOCK for $LOCK_WAIT_SECONDS s"
status=$(package_status)
case $status in
  "" | not-installed) ;;
  *) skip "a $PACKAGE package this test did not install is on the system (dpkg status: $status); dpkg --purge $PACKAGE first" ;;
esac

if test_user_exists; then
  [ "$(getent passwd "$TEST_USER" | cut -d: -f5)" = "$TEST_USER_COMMENT" ] ||
    skip "a user $TEST_USER that this test did not make is on the system; the test would remove it"
  userdel "$TEST_USER" >"$ART/userdel-left-over.txt" 2>&1 ||
    fail "expected to remove the user $TEST_USER that a killed run left; see $ART/userdel-left-over.txt"
fi

e2e_begin "$CASE"
at_exit purge_on_exit  # at exit, before the viewer and the server are stopped

# --- the package ------------------------------------------------------------
# The data the package must ship, and what a user last imported into the
# build's bin/terrain: make_terrain's default output, and a cone.
for what in default imported; do mkdir -p "$WORK/$what"; done
"$MAKE_TERRAIN" --out "$WORK/default/terrain" >"$ART/make-default.txt" 2>&1 ||
  fail "expected make_terrain to write the default data; see $ART/make-default.txt"
"$DEM_CONE" "$WORK/cone.tif" || fail "expected dem_cone to write cone.tif"
"$MAKE_TERRAIN" --dem "$WORK/cone.tif" --out "$WORK/imported/terrain" >"$ART/make-imported.txt" 2>&1 ||
  fail "expected make_terrain to import cone.tif; see $ART/make-imported.txt"
! cmp -s "$WORK/default/terrain/heightmap.raw" "$WORK/imported/terrain/heightmap.raw" ||
  fail "expected the imported cone's heightmap to differ from the default one"

# cpack runs with the imported cone over bin/terrain, bound there in a mount
# namespace of its own: the build folder itself is never changed.
rm -rf "$SCRATCH"
mkdir -p "$SCRATCH"
cpack=(cpack -G DEB --config "$QUARVEL_BUILD_DIR/CPackConfig.cmake" -B "$SCRATCH")
build_terrain=$QUARVEL_BUILD_DIR/bin/terrain
covered="with the build's bin/terrain holding an imported cone"
if [ -d "$build_terrain" ] && unshare --mount --propagation private true 2>/dev/null; then
  unshare --mount --propagation private -- sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' \
    sh "$WORK/imported/terrain" "$build_terrain" "${cpack[@]}" >"$ART/cpack.txt" 2>&1 ||
    fail "expected cpack -G DEB to make the package $covered; see $ART/cpack.txt"
else
  covered="with the build's bin/terrain as it is (no mount namespace here to put a cone over it)"
  "${cpack[@]}" >"$ART/cpack.txt" 2>&1 || fail "expected cpack -G DEB to make the package; see $ART/cpack.txt"
fi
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
shipped=$SCRATCH/root/usr/share/quarvel/terrain
names=$(cd "$shipped" && ls -A | LC_ALL=C sort | tr '\n' ' ')
[ "$names" = "ba.jpg heightmap.raw heightmap16.raw sky.bmp " ] || fail "expected the package's data folder to hold the four data files; it holds: $names"
for f in "${DEFAULT_DATA[@]}"; do
  cmp -s "$shipped/$f" "$WORK/default/terrain/$f" ||
    fail "expected the package's $f to be make_terrain's default one, made $covered; it differs (the shipped one is $(stat -c %s "$shipped/$f") bytes)"
done
pass "the package ships make_terrain's default ${DEFAULT_DATA[*]}, made $covered"

metainfo=$SCRATCH/root/usr/share/metainfo/org.quarvel.quarvel.metainfo.xml
appstreamcli validate --pedantic --no-net "$metainfo" >"$ART/appstream.txt" 2>&1 ||
  fail "expected AppStream metadata valid under --pedantic; see $ART/appstream.txt"
desktop=$SCRATCH/root/usr/share/applications/quarvel.desktop
desktop-file-validate "$desktop" >"$ART/desktop-file.txt" 2>&1 ||
  fail "expected a valid desktop entry; see $ART/desktop-file.txt"
[ ! -s "$ART/desktop-file.txt" ] || fail "expected desktop-file-validate to say nothing; it said: $(cat "$ART/desktop-file.txt")"
# Each type the entry opens is one either the shared MIME database or the
# package's MIME file defines, never both, and the AppStream metadata provides
# the same.
mime_types=$(sed -n 's/^MimeType=//p' "$desktop")
[ "$mime_types" = "$(printf '%s;' "${EXPECTED_MIME_TYPES[@]}")" ] ||
  fail "expected MimeType=$(printf '%s;' "${EXPECTED_MIME_TYPES[@]}") in the desktop entry; it has \"$mime_types\""
own_types=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$SCRATCH/root$OWN_MIME_FILE")
for t in "${EXPECTED_MIME_TYPES[@]}"; do
  if grep -qxF "$t" <<<"$own_types"; then
    [ ! -e "/usr/share/mime/$t.xml" ] || fail "expected the package's MIME file to add $t; the shared MIME database has it already"
  else
    [ -f "/usr/share/mime/$t.xml" ] || fail "expected $t to be a type of the shared MIME database; /usr/share/mime/$t.xml is missing"
  fi
  grep -q "<mediatype>$t</mediatype>" "$metainfo" || fail "expected the AppStream metadata to provide the media type $t"
done
for t in $own_types; do
  [[ " ${EXPECTED_MIME_TYPES[*]} " == *" $t "* ]] || fail "expected the desktop entry to open $t, which the package's MIME file defines"
done
dpkg-deb -f "$deb" Description >"$ART/description.txt"
for text in "$metainfo" "$ART/description.txt"; do
  grep -q "your own elevation data" "$text" || fail "expected the package's description and AppStream text to say it flies over your own elevation data"
done
pass "metainfo valid (--pedantic), desktop entry valid; both declare ${EXPECTED_MIME_TYPES[*]}"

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
# Nothing beside the executable: the viewer reaches the package's data
# through its own search, after the user's folders.
[ ! -e /usr/libexec/quarvel/terrain ] && [ ! -L /usr/libexec/quarvel/terrain ] ||
  fail "expected no data folder or link beside the executable; /usr/libexec/quarvel/terrain is there"
grep -qx 'Exec=/usr/bin/quarvel %f' /usr/share/applications/quarvel.desktop ||
  fail "expected the desktop entry to start /usr/bin/quarvel with the file (%f); it has $(grep '^Exec=' /usr/share/applications/quarvel.desktop)"
# "Open with", as a file manager asks for it: a file's type, then the
# applications for the type.
mkdir "$WORK/typed"
head -c "$SRTM_TILE_BYTES" /dev/zero >"$WORK/typed/N46E007.hgt"
printf 'ncols 2\nnrows 2\nxllcorner 7\nyllcorner 46\ncellsize 0.5\n1 2\n3 4\n' >"$WORK/typed/grid.asc"
printf '%-1024s' "QUAD 7.5-MINUTE DEM" >"$WORK/typed/quad.dem"
cp "$WORK/cone.tif" "$WORK/typed/cone.tif"
for sample in "${OWN_MIME_SAMPLES[@]}" "cone.tif:${EXPECTED_MIME_TYPES[0]}"; do
  file=$WORK/typed/${sample%%:*}
  type=$(gio info -a standard::content-type "$file" 2>&1 | sed -n 's/^ *standard::content-type: //p')
  [ "$type" = "${sample#*:}" ] || fail "expected the installed MIME database to call ${file##*/} ${sample#*:}; it calls it \"$type\""
  gio mime "$type" >"$ART/gio-mime.txt" 2>&1 || true
  grep -q 'quarvel\.desktop' "$ART/gio-mime.txt" ||
    fail "expected quarvel.desktop among the applications for ${file##*/} ($type); gio mime said: $(cat "$ART/gio-mime.txt")"
done
pass "installed: ${#EXPECTED_FILES[@]} files in place, nothing beside the executable, offered for .tif, .hgt, .asc and .dem files"

# Root's run, with a home of its own, so no per-user folder of root's counts.
mkdir -m 700 "$WORK/root-home"
(cd / && exec env -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME="$WORK/root-home" /usr/bin/quarvel \
  >"$ART/stdout.txt" 2>"$ART/stderr.txt") &
APP_PID=$!
viewer_run package-default
pass "the installed viewer starts from / on the package's data, draws the landscape and closes with status 0"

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

# --- a user's own data ---------------------------------------------------------------
# A user who is not root, with a home of their own in the scratch folder (open
# to them) and the test's X server, which lets every local user in.
USER_HOME=$WORK/user-home
USER_RUNTIME=$WORK/user-runtime
useradd --system --user-group --no-create-home --home-dir "$USER_HOME" --shell /usr/sbin/nologin \
  --comment "$TEST_USER_COMMENT" "$TEST_USER" >"$ART/useradd.txt" 2>&1 ||
  fail "expected useradd to make the user $TEST_USER; see $ART/useradd.txt"
at_exit remove_test_user  # before the package is purged: the user's viewer first
USER_UID=$(id -u "$TEST_USER")
USER_GID=$(id -g "$TEST_USER")
chmod 755 "$WORK"
mkdir -m 700 "$USER_HOME" "$USER_RUNTIME"
"$DEM_CONE" "$USER_HOME/mydem.tif" || fail "expected dem_cone to write mydem.tif"
"$DEM_CONE" "$USER_HOME/myplain.tif" flat || fail "expected dem_cone to write myplain.tif"
gdal_create -of GTiff -outsize 40 30 -bands 3 -ot Byte "$USER_HOME/photo.tif" >"$ART/gdal-create.txt" 2>&1 ||
  fail "expected gdal_create to write photo.tif; see $ART/gdal-create.txt"
chown -R "$USER_UID:$USER_GID" "$USER_HOME" "$USER_RUNTIME"
"$MAKE_TERRAIN" --dem "$USER_HOME/myplain.tif" --out "$WORK/imported-plain/terrain" >"$ART/make-plain.txt" 2>&1 ||
  fail "expected make_terrain to import myplain.tif; see $ART/make-plain.txt"
[ "$(as_user id -un)" = "$TEST_USER" ] || fail "expected commands to run as $TEST_USER; they run as $(as_user id -un)"

# A raster named to the viewer, by a path relative to where the user is: it
# is imported into their cache, with make_terrain's own import.
(as_user quarvel mydem.tif >"$ART/stdout.txt" 2>"$ART/stderr.txt") &
APP_PID=$!
viewer_run user-raster
unlike_default user-raster
cached=$(find "$USER_HOME/.cache/quarvel" -name heightmap.raw -user "$TEST_USER" 2>/dev/null | head -n 1 || true)
[ -n "$cached" ] || fail "expected the viewer to import mydem.tif into a folder under ~/.cache/quarvel, owned by the user; there is none"
cmp -s "$cached" "$WORK/imported/terrain/heightmap.raw" ||
  fail "expected the viewer's import of mydem.tif ($cached) to equal make_terrain --dem's of the same raster"
pass "$TEST_USER: quarvel mydem.tif imports it into ${cached#"$USER_HOME/"} and flies over it"

# A photo (three bands of bytes, no georeference) is refused in a box with
# the reason, and the viewer ends with status 1 once it is dismissed.
(as_user quarvel photo.tif >"$ART/stdout.txt" 2>"$ART/stderr.txt") &
APP_PID=$!
wait_dialog 60
press_ok
wait_exit 30 "Return on the box"
[ "$EXIT_STATUS" -eq 1 ] || fail "expected status 1 after the box refusing photo.tif; it was $EXIT_STATUS"
grep -q "photo.tif: looks like a picture, not elevation" "$ART/stderr.txt" ||
  fail "expected the refusal of photo.tif to say it looks like a picture, not elevation; stderr: $(cat "$ART/stderr.txt")"
pass "$TEST_USER: quarvel photo.tif is refused: $(cat "$ART/stderr.txt")"

# The user's data folder, written by quarvel-make-terrain without --out and
# read by the viewer without an argument, from a folder without terrain/.
(as_user quarvel-make-terrain --dem myplain.tif) >"$ART/user-make-terrain.txt" 2>&1 ||
  fail "expected $TEST_USER's quarvel-make-terrain --dem myplain.tif to succeed; see $ART/user-make-terrain.txt"
[ ! -e "$USER_HOME/terrain" ] || fail "expected quarvel-make-terrain without --out to leave the current folder alone; it made terrain/ there"
user_folder=$USER_HOME/.local/share/quarvel/terrain
cmp -s "$user_folder/heightmap.raw" "$WORK/imported-plain/terrain/heightmap.raw" ||
  fail "expected quarvel-make-terrain without --out to write myplain.tif's import into ~/.local/share/quarvel/terrain; $(ls -A "$user_folder" 2>&1 | tr '\n' ' ')"
(as_user quarvel >"$ART/stdout.txt" 2>"$ART/stderr.txt") &
APP_PID=$!
viewer_run user-folder
unlike_default user-folder
r=$(rmse_in user-raster user-folder "$LOW_TENTH")
fcheck "$r > $LANDSCAPES_DIFFER_RMSE" ||
  fail "expected quarvel without an argument to show the plain of ~/.local/share/quarvel/terrain, not the cone it imported before; RMSE $r"
verify=$(dpkg --verify "$PACKAGE" 2>&1 || true)
[ -z "$verify" ] || fail "expected the package's files untouched by the user; dpkg --verify says: $verify"
remove_test_user
! test_user_exists && ! getent group "$TEST_USER" >/dev/null ||
  fail "expected userdel to remove $TEST_USER and its group; $(getent passwd "$TEST_USER") $(getent group "$TEST_USER")"
pass "$TEST_USER: quarvel-make-terrain --dem writes ~/.local/share/quarvel/terrain, which quarvel reads; the package's files untouched; the user removed"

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
for t in $own_types; do
  [ ! -e "/usr/share/mime/$t.xml" ] || fail "expected the MIME database to forget $t with the package; /usr/share/mime/$t.xml is left"
done
pass "dpkg -r and --purge leave none of its $(wc -l <"$SCRATCH/paths.txt") paths nor its MIME types, and dpkg knows it no more"
