#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End to end, as a user steps and copies with the keyboard: under Xvfb the
# viewer opens on a generated disc, and Right and Left are pressed with the
# focus where the window starts it. After each, Ctrl+C, and the clipboard's
# PNG (read with xclip) must hold exactly the pixels that quillamet-export
# writes as PNG for the picture that should be on show. Last, the battle
# scenes are stepped back to 85/85 and the window is photographed.
#   scripts/e2e-keys.sh [BUILD_DIR]   (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$top/build}")

. "$top/scripts/xsession.sh"
quillamet_enter_xsession "$build" "$0" "$build" -- Quillamet quillamet-makedisc quillamet-export

quillamet_make_work

mkdir -p "$work/disc" "$work/expected"
"$build/tools/discgen/quillamet-makedisc" "$work/disc" >/dev/null
for picture in "bromide 1" "bromide 2" "battle 85"; do
  set -- $picture
  "$build/cli/quillamet-export" --png --genre "$1" --number "$2" "$work/disc/2" "$work/expected" >/dev/null
done

quillamet_start_viewer "$build/Quillamet" "$work/disc"

keys() {  # typed into the window, without moving its keyboard focus
  xdotool windowfocus --sync "$window" key --delay 150 "$@"
  sleep 0.4
}

# Ctrl+C, then the clipboard's image against the exported PNG, pixel for pixel.
expect_copied() {  # name of the exported file, without .png
  local expected=$work/expected/$1.png clip=$work/clip.png
  keys ctrl+c
  xclip -selection clipboard -t image/png -o >"$clip"
  local size want
  size=$(identify -format '%wx%h' "$clip")
  want=$(identify -format '%wx%h' "$expected")
  if [ "$size" != "$want" ]; then
    echo "e2e-keys.sh: the clipboard holds a $size picture where $1 is $want" >&2
    exit 1
  fi
  convert "$clip" -depth 8 "rgb:$work/clip.rgb"
  convert "$expected" -depth 8 "rgb:$work/expected.rgb"
  if ! cmp -s "$work/clip.rgb" "$work/expected.rgb"; then
    echo "e2e-keys.sh: the clipboard's picture differs from $1" >&2
    exit 1
  fi
  echo "e2e-keys.sh: the clipboard holds $1 ($size) pixel for pixel"
}

keys Right
expect_copied bromide-02
keys Left
expect_copied bromide-01
keys alt+g s Left
expect_copied battle-85
import -window "$window" "$build/e2e-keys-85.png"
echo "screenshot at 85/85: $build/e2e-keys-85.png"
