# The viewer with a real screen reader: the case "orca", sourced by run.sh
# after atspi.sh, on the case's session bus (lib.sh's start_session_bus).
# Orca runs with a private home and no speech server, so nothing is heard;
# what it would say goes to its debug log with the time of day, and the case
# reads each focus change's speech from there.

# The controls that Tab reaches from the view, in order, as Orca names them.
ORCA_TABS=("Enlarge view" "Shrink view" "Fix height" "Diffuse light" "Ambient light" "Specular light")
# How soon each control must be spoken after its Tab, and the pauses between
# presses, in seconds: a user tabbing along, neither hurried nor slow.
ORCA_SPEAK_S=1
ORCA_PAUSES=(1 2.5 1.5 2 1 2.5)
ORCA_START_S=60

# Orca's settings: speech on, but through no server, so each utterance is only
# logged; no braille, no windows of its own.
write_orca_prefs() {
  mkdir -p "$1"
  cat >"$1/user-settings.conf" <<'JSON'
{"general": {"speechServerFactory": "none", "speechFactoryModules": [], "enableBraille": false,
             "enableSpeech": true, "showMainWindow": false},
 "pronunciations": {}, "keybindings": {},
 "profiles": {"default": {"profile": ["Default", "default"],
              "speechServerFactory": "none", "speechFactoryModules": [], "enableBraille": false}}}
JSON
}

# Orca is listening once it shows on the accessibility bus as an application.
orca_started() {
  "$ATSPI_PYTHON" -c 'import pyatspi, sys
sys.exit(not any(a is not None and a.name == "orca" for a in pyatspi.Registry.getDesktop(0)))' 2>/dev/null
}

# Orca writes its log through a buffer: it is whole once Orca has ended.
# Orca handles its signal only when an event wakes it, and a viewer at rest
# sends none: a key that does nothing (Shift) wakes it.
ORCA_STOP_S=10
orca_running() { kill -0 "$ORCA_PID" 2>/dev/null; }
stop_orca() {
  kill "$ORCA_PID" 2>/dev/null
  local waited=0
  while orca_running && fcheck "$waited < $ORCA_STOP_S"; do
    xdotool key shift
    sleep 0.2
    waited=$(awk -v w="$waited" 'BEGIN { print w + 0.2 }')
  done
  orca_running && kill -KILL "$ORCA_PID" 2>/dev/null
  wait "$ORCA_PID" 2>/dev/null || true
  ORCA_PID=
}

start_orca() {
  command -v orca >/dev/null || fail "expected the screen reader orca (package orca); it is not installed"
  mkdir -m 700 "$WORK/orca-home"
  write_orca_prefs "$WORK/orca-home/orca"
  # Orca will not start while another Orca of its user runs anywhere on the
  # machine (it asks pgrep -u UID -x orca): the user's own screen reader, or
  # this case in another run of the tests. Its pgrep here looks in the
  # session Orca is started in, its own.
  local real_pgrep
  real_pgrep=$(command -v pgrep) || fail "expected pgrep (package procps); it is not installed"
  mkdir "$WORK/orca-bin"
  printf '#!/bin/sh\nexec %s --session 0 "$@"\n' "$real_pgrep" >"$WORK/orca-bin/pgrep"
  chmod 755 "$WORK/orca-bin/pgrep"
  HOME=$WORK/orca-home XDG_CONFIG_HOME=$WORK/orca-home XDG_DATA_HOME=$WORK/orca-home GSETTINGS_BACKEND=memory \
    PATH=$WORK/orca-bin:$PATH setsid orca -u "$WORK/orca-home/orca" -d braille \
    --debug-file "$ART/orca-debug.txt" >"$ART/orca-stdout.txt" 2>&1 &
  ORCA_PID=$!
  at_exit '[ -z "$ORCA_PID" ] || stop_orca'
  wait_until "$ORCA_START_S" orca_started ||
    fail "expected Orca to start within $ORCA_START_S s (orca-debug.txt, orca-stdout.txt)"
}

# Seconds since midnight, with fractions, of an "HH:MM:SS.ffffff" time of day.
day_seconds() { awk -F: '{ printf "%.6f\n", $1 * 3600 + $2 * 60 + $3 }' <<<"$1"; }

# orca_spoken_after NAME SINCE: the time of the first utterance holding NAME
# logged at or after SINCE (seconds of the day); nothing when there is none.
orca_spoken_after() {
  { grep -a "SPEECH OUTPUT: '.*$1" "$ART/orca-debug.txt" || true; } |
    awk -v since="$2" '{ split($1, t, ":"); s = t[1] * 3600 + t[2] * 60 + t[3];
      if (s < since - 43200) s += 86400; if (s >= since) { printf "%.6f\n", s; exit } }'
}

# orca_busiest FROM TO: the most text changes one control sent Orca in one
# second between FROM and TO (seconds of the day), with the control and the
# second; and how many events were caret moves.
orca_busiest() {
  awk -v from="$1" -v to="$2" -v flood="$ORCA_FLOOD" '/EVENT MANAGER: object:text-/ {
      split($1, t, ":"); s = t[1] * 3600 + t[2] * 60 + t[3]; if (s < from || s >= to) next
      if (index($0, "object:" flood)) { carets++; next }
      if (!index($0, "object:text-changed:insert for [")) next
      control = substr($0, index($0, "for [") + 4); control = substr(control, 1, index(control, "]"))
      n[control " at " t[1] ":" t[2] ":" int(t[3])]++ }
    END { m = 0; for (k in n) if (n[k] > m) { m = n[k]; w = k }; printf "%d %d %s\n", m, carets, w }' "$ART/orca-debug.txt"
}

# orca_check_spoken NAME PRESSED WHAT: NAME spoken within ORCA_SPEAK_S of
# PRESSED (seconds of the day), "WHAT NAME 123 ms" added to SAID; else the
# reason added to LATE.
orca_check_spoken() {
  local spoken
  spoken=$(orca_spoken_after "$1" "$2")
  if [ -z "$spoken" ]; then
    LATE+=("$3 \"$1\" never")
    return
  fi
  spoken=$(awk -v a="$2" -v b="$spoken" 'BEGIN { printf "%.0f", (b - a) * 1000 }')
  SAID+=("$3 \"$1\" ${spoken} ms")
  fcheck "$spoken <= $ORCA_SPEAK_S * 1000" || LATE+=("$3 \"$1\" after $spoken ms")
}

now_seconds() { day_seconds "$(date +%H:%M:%S.%N)"; }

# How long Up is held over the imported cone before the Tabs: a flight that
# changes the read-outs and the status line on every frame.
ORCA_FLIGHT_S=10
# How often, at most, one control's text may reach Orca in any second of the
# flight, and the events none may reach it as: a reader keeps up with a few
# changes a second, none of them a caret move.
ORCA_CHANGES_A_SECOND=3
ORCA_FLOOD="text-caret-moved"
# What the viewer says of a picture saved, and the words W's answer holds.
ORCA_SAVED="Picture saved"
ORCA_WHEREABOUTS="above sea level"

case_orca() {
  copy_viewer
  "$DEM_CONE" "$WORK/cone.tif" || fail "expected dem_cone to write cone.tif"
  "$MAKE_TERRAIN" --dem "$WORK/cone.tif" --out "$WORK/terrain" >"$ART/import.txt" 2>&1 ||
    fail "expected the import to succeed: $(cat "$ART/import.txt")"
  mkdir "$WORK/config" "$WORK/pictures"
  echo "XDG_PICTURES_DIR=\"$WORK/pictures\"" >"$WORK/config/user-dirs.dirs"
  start_session_bus
  start_viewer QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 XDG_CONFIG_HOME="$WORK/config"
  wait_main_window
  wait_scene
  start_orca
  # The view takes the keyboard as a user's click gives it.
  point_at_view
  xdotool click 1
  xdotool windowfocus --sync "$MAIN"
  sleep 2
  local flown i asked
  flown=$(now_seconds)
  xdotool keydown Up
  sleep "$ORCA_FLIGHT_S"
  xdotool keyup Up
  LATE=() SAID=()
  local pressed=()
  for i in "${!ORCA_TABS[@]}"; do
    sleep "${ORCA_PAUSES[$i]}"
    pressed[$i]=$(now_seconds)
    xdotool key Tab
  done
  sleep 1
  pressed+=("$(now_seconds)")
  xdotool key ctrl+s
  sleep 1.5
  asked=$(now_seconds)
  xdotool key w
  # Whatever comes late has the time it needs to come, and then some.
  sleep $((ORCA_SPEAK_S + 2))
  stop_orca
  grep -a "SPEECH OUTPUT" "$ART/orca-debug.txt" >"$ART/orca-speech.txt" || true
  for i in "${!ORCA_TABS[@]}"; do orca_check_spoken "${ORCA_TABS[$i]}" "${pressed[$i]}" Tab; done
  orca_check_spoken "$ORCA_SAVED" "${pressed[-1]}" Ctrl+S
  orca_check_spoken "$ORCA_WHEREABOUTS" "$asked" W
  [ ${#LATE[@]} -eq 0 ] ||
    fail "expected Orca to speak each within $ORCA_SPEAK_S s of its key after a ${ORCA_FLIGHT_S} s flight; spoken: ${SAID[*]:-none}; late or unspoken: ${LATE[*]} (orca-speech.txt)"
  # Unasked, neither the whereabouts nor a read-out's number is spoken.
  local unasked
  unasked=$(awk -v from="$flown" -v to="$asked" '{ split($1, t, ":"); s = t[1] * 3600 + t[2] * 60 + t[3];
      if (s >= from && s < to) print }' "$ART/orca-speech.txt" |
    grep -aE "$ORCA_WHEREABOUTS|m/s|SPEECH OUTPUT: '-?[0-9]+([.,][0-9]+)? *'" || true)
  [ -z "$unasked" ] || fail "expected no position update spoken unasked; Orca said: $unasked (orca-speech.txt)"
  local busiest carets rest
  read -r busiest carets rest <<<"$(orca_busiest "$flown" "${pressed[0]}")"
  [ "$busiest" -le "$ORCA_CHANGES_A_SECOND" ] && [ "$carets" = 0 ] ||
    fail "expected at most $ORCA_CHANGES_A_SECOND text changes of a control a second during the flight, no caret moves; $busiest of $rest, $carets caret moves (orca-debug.txt)"
  pass "after a ${ORCA_FLIGHT_S} s flight Orca spoke: ${SAID[*]}; no position unasked; at most $busiest changes of a control a second"
}
