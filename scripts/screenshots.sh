#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Photographs the viewer under Xvfb, to look at: the splash, a bromide, a
# battle scene, a face, the open Genre menu and the About panel; then the
# viewer started with a disc image as its argument, and its open drive list;
# then the open dialog (Ctrl+O), the image chosen in it, and the dialog again,
# which starts beside that image. metainfo.png, the first bromide of an image
# named Game.cue, is the metainfo's screenshot, resources/screenshots/bromide.png.
#   scripts/screenshots.sh [BUILD_DIR [OUT_DIR]]   (default: build, BUILD_DIR/screenshots)
#
# The viewer runs as a user would run it on a disc: with its current directory
# in the root of a mounted volume. That volume is a folder bound onto itself in
# a private mount namespace (unshare), so no root is needed and the system's
# mounts stay as they are. The window is then driven with xdotool, by its
# buttons and its menu's access keys.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$top/build}")
out=$(realpath -m "${2:-$build/screenshots}")

. "$top/scripts/xsession.sh"
quillamet_enter_xsession "$build" "$0" "$build" "$out" -- Quillamet quillamet-makedisc
mkdir -p "$out"

quillamet_make_work

mkdir -p "$work/disc" "$work/blank"
"$build/tools/discgen/quillamet-makedisc" --cue "$work/game disc.cue" --mode 2 "$work/disc" >/dev/null
# The metainfo's screenshot: an image named as a user names one, no temporary path on show.
"$build/tools/discgen/quillamet-makedisc" --cue "$work/Game.cue" --mode 2 "$work/disc" >/dev/null

start_on() { quillamet_start_viewer "$build/Quillamet" "$1"; }
stop() { quillamet_stop_viewer; }

shoot() {  # name [root]: the window, or the whole screen for a menu
  sleep 0.6
  if [ "${2:-}" = root ]; then
    import -window root "$out/$1.png"
  else
    import -window "$window" "$out/$1.png"
  fi
  echo "$out/$1.png"
}

keys() {  # typed into the window, which has the keyboard focus
  xdotool windowfocus --sync "$window" key --delay 200 "$@"
}

start_on "$work/blank"
shoot splash
stop

start_on "$work/disc"
shoot bromide
keys alt+g
shoot genre-menu root
keys s
shoot battle-scene
keys alt+g c
shoot face
keys alt+h a
shoot about
stop

quillamet_start_viewer_on "$build/Quillamet" "$work/Game.cue"
shoot metainfo
stop

quillamet_start_viewer_on "$build/Quillamet" "$work/game disc.cue"
shoot image
# The drive list lies at the bottom left of the window's client area.
xdotool mousemove --window "$window" 60 "$(( $(xdotool getwindowgeometry --shell "$window" | sed -n 's/^HEIGHT=//p') - 18 ))" click 1
shoot image-drive-list root
stop

start_on "$work/blank"
keys ctrl+o
sleep 0.6
# The name box has the focus: a folder typed there is gone into.
xdotool type --delay 20 "$work/"
xdotool key Return
shoot open-dialog root
xdotool type --delay 20 "game disc.cue"
xdotool key Return
shoot opened-image
keys ctrl+o
shoot open-dialog-again root
xdotool key Escape
stop
