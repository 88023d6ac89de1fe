#!/bin/bash
# Screenshots of every form of the settings program as it runs on a device: a temporary
# headless device of each profile gets the built programs and a few alarms, the program is
# started, driven to each form by keys (Smartphone) or by the pen (Pocket PC) and the
# device's screen is saved as docs/settings/<profile>-<form>.png. The device clock stands still at
# 15 January 2030 10:00 for every shot, so that the same build makes the same pictures.
#   tools/settings-shots.sh [PROFILE...]   (default: pocketpc-240x320 smartphone-176x220)
# BELLWICK_BUILD names the build folder (default: build/ of the repository); OUT the folder
# of the pictures (default: docs/settings/). The forms are found by their English titles.
# A form that does not show is reported and its picture left out; the run then goes on
# with the next group of forms from a fresh start. Exit status: 0 when every shot was made.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${BELLWICK_BUILD:-$root/build}
out=${OUT:-$root/docs/settings}
tool=$build/tools/device/bellwick-device
program='\Program Files\Marn\Bellwick\BellwickSettings.exe'
window_class=SkinnerClass_BellwickSettings
now='2030-01-15 10:00:00'

[ -x "$tool" ] || { echo "settings-shots.sh: no $tool (build bellwick-device first)" >&2; exit 1; }
[ -e "$build/settings_app/BellwickSettings" ] || { echo "settings-shots.sh: BellwickSettings is not built in $build" >&2; exit 1; }
[ $# -gt 0 ] && profiles=("$@") || profiles=(pocketpc-240x320 smartphone-176x220)

work=$(mktemp -d)
pid=
trap 'end_program; rm -rf "$work"' EXIT
export BELLWICK_DEVICE=$work/device BELLWICK_DISPLAY=headless
missing=()
made=0

device() { "$tool" "$@" >/dev/null; }

# The title of the program's window in front, empty when none of its windows is.
front_title() {
  "$tool" ps | awk -F'"' -v class="$window_class" '$1 ~ class && $3 ~ /yes +yes *$/ { print $2 }'
}

# Waits, up to 20 s, until the window titled $1 is in front.
wait_front() {
  local tries=0
  while [ "$(front_title)" != "$1" ]; do
    tries=$((tries + 1))
    [ $tries -gt 100 ] && return 1
    sleep 0.2
  done
}

snap() { "$tool" shot "$1" >/dev/null 2>&1; }

# Saves the screen into $1 once it has stopped changing (two shots alike), and, when $2
# names an earlier picture, only after it has changed from that one.
settle() {
  local file=$1 before=${2:-} last=$work/last.png next=$work/next.png tries=0
  device clock set "$now"
  if [ -n "$before" ]; then
    while snap "$next" && cmp -s "$next" "$before"; do
      tries=$((tries + 1))
      [ $tries -gt 100 ] && break
      sleep 0.2
    done
  fi
  snap "$last" || return 1
  for tries in $(seq 100); do
    sleep 0.2
    snap "$next" || return 1
    if cmp -s "$next" "$last"; then
      cp "$next" "$file"
      return 0
    fi
    mv "$next" "$last"
  done
  cp "$last" "$file"
}

current=$work/current.png
# shot FORM TITLE: once the window titled TITLE is in front and drawn, saves it as FORM's
# picture; false, with the form listed as missing, when it does not come.
shot() {
  local form=$1 title=$2 file=$out/$profile-$1.png
  if ! wait_front "$title" || ! settle "$file" "$current"; then
    echo "  $form: missing (\"$title\" did not show; in front: \"$(front_title)\")" >&2
    missing+=("$profile-$form")
    return 1
  fi
  cp "$file" "$current"
  made=$((made + 1))
  echo "  $form: $file"
}

# Closes the program from its main menu ("Close"), else ends it.
end_program() {
  [ -n "$pid" ] || return 0
  if [ "$(front_title)" = "Bellwick settings" ]; then
    soft_left
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
  fi
  kill "$pid" 2>/dev/null
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  pid=
}

# A fresh start of the program at its main menu.
start_program() {
  end_program
  pid=$("$tool" start "$program") || return 1
  wait_front "Bellwick settings" && settle "$current"
}

# The profile's input. Smartphone: keys only. Pocket PC: the pen, at points of the 240-wide
# layout scaled to the screen.
scale=1
press() { device key "$@"; }
pen() { device tap $(($1 * scale)) $(($2 * scale)); }
is_smartphone() { [[ $profile == smartphone-* ]]; }

# The rows of the main menu under the 26-pixel title bar, 53 pixels each at 240x320.
open_row() {
  if is_smartphone; then
    press up up up up
    local row
    for ((row = 0; row < $1; ++row)); do press down; done
    press enter
  else
    pen 120 $((26 + $1 * 53 + 26))
  fi
}
# The left and the right soft key: taps on the Pocket PC's menu bar.
soft_left() { if is_smartphone; then press softleft; else pen 50 306; fi; }
soft_right() { if is_smartphone; then press softright; else pen 185 306; fi; }

# The schedule and what opens from it: its three pages, the alarm editor on the first alarm
# of the day, the question before an alarm changes, and the calendar.
schedule_forms() {
  start_program || return 1
  open_row 0
  shot schedule-day "Alarms" || return 1
  if is_smartphone; then
    # "Menu", then its "View" entry, then the page.
    press softright down right down enter
    shot schedule-week "Alarms"
    press softright down right down down enter
    shot schedule-month "Alarms"
    press softright down right enter
    wait_front "Alarms" && settle "$current" "$current"
    # "Menu", its first entry's submenu, "Edit alarm".
    press softright right down enter
  else
    pen 75 36
    shot schedule-week "Alarms"
    pen 135 36
    shot schedule-month "Alarms"
    pen 25 36
    wait_front "Alarms" && settle "$current" "$current"
    # "Menu", then "Edit alarm".
    pen 185 306
    sleep 0.5
    pen 185 258
  fi
  shot alarm-editor "Alarm" || return 1
  # "Done" on the first alarm: the question comes; its cancel leaves the alarm as it was and
  # closes the editor. The question's cancel is its left soft key, and on a Pocket PC its
  # right bar button, after "Answer".
  soft_left
  shot change-question "Change alarm" || return 1
  if is_smartphone; then press softleft; else pen 185 306; fi
  wait_front "Alarms" || return 1
  settle "$current"
  # The calendar button of the day page (the right key on a Smartphone).
  if is_smartphone; then press right; else pen 224 62; fi
  shot calendar "Choose a date" || return 1
  soft_right
  wait_front "Alarms" && soft_left
}

# option_form ROW FORM TITLE: a form of the main menu's other rows, left by its cancel.
option_form() {
  start_program || return 1
  open_row "$1"
  shot "$2" "$3" || return 1
  soft_right
  wait_front "Bellwick settings"
}

alarms() {
  cat <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Alarms>
<Alarm><AlarmType type="everyday"/><Properties time="7 0" subject="Wake up" note=""/><Events attention="true" time="true" pause="false"/></Alarm>
<Alarm><AlarmType type="dayofweek" additional="1"/><Properties time="12 30" subject="Team lunch" note=""/><Events attention="true" time="false" pause="false"/></Alarm>
<Alarm><AlarmType type="once" additional="2030 1 15"/><Properties time="18 15" subject="Dentist" note=""/><Events attention="true" time="true" pause="true"/></Alarm>
<Alarm><AlarmType type="dayofmonth" additional="20"/><Properties time="9 0" subject="Pay rent" note=""/><Events attention="false" time="true" pause="false"/></Alarm>
</Alarms>
EOF
}

mkdir -p "$out"
for profile in "${profiles[@]}"; do
  echo "$profile:"
  rm -rf "$BELLWICK_DEVICE"
  if ! device init --profile "$profile" || ! device install; then
    echo "settings-shots.sh: cannot make a $profile device" >&2
    exit 1
  fi
  alarms >"$BELLWICK_DEVICE/fs/Program Files/Marn/Bellwick/alarms.ini"
  # The installed beep as the attention sound, so that its form shows it chosen.
  echo '<Settings><Preference attention="\Program Files\Marn\Bellwick\beep.wav"/></Settings>' \
    >"$BELLWICK_DEVICE/fs/Program Files/Marn/Bellwick/settings.ini"
  device clock set "$now"
  width=${profile#*-}
  width=${width%x*}
  scale=$((width / 240 > 0 ? width / 240 : 1))
  rm -f "$current"
  if start_program; then
    cp "$current" "$out/$profile-main-menu.png"
    made=$((made + 1))
    echo "  main-menu: $out/$profile-main-menu.png"
  else
    echo "  main-menu: missing (the program did not show its menu)" >&2
    missing+=("$profile-main-menu")
  fi
  schedule_forms
  option_form 1 skin-language "Skin and language"
  option_form 2 talking-clock "Talking clock"
  option_form 3 attention-sound "Alarm sound"
  option_form 4 preferences "Preferences"
  end_program
done

echo "$made shot(s) made in $out"
if [ ${#missing[@]} -gt 0 ]; then
  echo "missing: ${missing[*]}" >&2
  exit 1
fi
