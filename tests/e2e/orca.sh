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
stop_orca() {
  kill "$ORCA_PID" 2>/dev/null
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

case_orca() {
  make_folder
  start_session_bus
  start_viewer QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  wait_main_window
  wait_scene
  start_orca
  # The view takes the keyboard as a user's click gives it.
  point_at_view
  xdotool click 1
  xdotool windowfocus --sync "$MAIN"
  sleep 2
  local i name pressed=() spoken late=() said=()
  for i in "${!ORCA_TABS[@]}"; do
    sleep "${ORCA_PAUSES[$i]}"
    pressed[$i]=$(day_seconds "$(date +%H:%M:%S.%N)")
    xdotool key Tab
  done
  # Whatever comes late has the time it needs to come, and then some.
  sleep $((ORCA_SPEAK_S + 2))
  stop_orca
  for i in "${!ORCA_TABS[@]}"; do
    name=${ORCA_TABS[$i]}
    spoken=$(orca_spoken_after "$name" "${pressed[$i]}")
    if [ -z "$spoken" ]; then
      late+=("\"$name\" never")
      continue
    fi
    spoken=$(awk -v a="${pressed[$i]}" -v b="$spoken" 'BEGIN { printf "%.0f", (b - a) * 1000 }')
    said+=("\"$name\" ${spoken} ms")
    fcheck "$spoken <= $ORCA_SPEAK_S * 1000" || late+=("\"$name\" after $spoken ms")
  done
  grep -a "SPEECH OUTPUT" "$ART/orca-debug.txt" >"$ART/orca-speech.txt" || true
  [ ${#late[@]} -eq 0 ] ||
    fail "expected Orca to speak each control within $ORCA_SPEAK_S s of its Tab; spoken: ${said[*]:-none}; late or unspoken: ${late[*]} (orca-speech.txt)"
  pass "Orca spoke each control after its Tab: ${said[*]}"
}
