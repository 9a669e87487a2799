#!/usr/bin/env bash
# End to end, as a user saves a picture: under Xvfb the viewer opens on a
# generated disc, the picture is double-clicked, a name is typed into the
# real save dialog and Enter pressed; the file must equal, byte for byte,
# what quillamet-export writes for the same picture.
#   scripts/e2e-save.sh [BUILD_DIR]   (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$top/build}")

. "$top/scripts/xsession.sh"
quillamet_enter_xsession "$build" "$0" "$build" -- Quillamet quillamet-makedisc quillamet-export

work=$(mktemp -d)
cleanup() {
  quillamet_stop_viewer
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/disc" "$work/out" "$work/expected"
"$build/tools/discgen/quillamet-makedisc" "$work/disc" >/dev/null
"$build/cli/quillamet-export" --genre bromide --number 1 "$work/disc/2" "$work/expected" >/dev/null

quillamet_start_viewer "$build/Quillamet" "$work/disc"

# A double-click on the bromide, below the splash's place.
xdotool mousemove --window "$window" 120 350 click --repeat 2 --delay 60 1
dialog=''
for _ in $(seq 50); do
  dialog=$(xdotool search --onlyvisible --name '保存|Save' 2>/dev/null | head -n 1 || true)
  [ -n "$dialog" ] && break
  sleep 0.2
done
if [ -z "$dialog" ]; then
  echo "e2e-save.sh: no save dialog appeared after the double-click" >&2
  exit 1
fi
echo "save dialog: $(xdotool getwindowname "$dialog")"
sleep 0.5
import -window root "$build/save-dialog.png"
echo "screenshot of the dialog: $build/save-dialog.png"
xdotool windowfocus --sync "$dialog" type --delay 30 "$work/out/saved"
sleep 0.3
xdotool key --window "$dialog" Return

saved=$work/out/saved.bmp
for _ in $(seq 50); do
  [ -f "$saved" ] && break
  sleep 0.2
done
if [ ! -f "$saved" ]; then
  echo "e2e-save.sh: nothing was saved as $saved" >&2
  ls -la "$work/out" >&2
  exit 1
fi
if cmp "$saved" "$work/expected/bromide-01.bmp"; then
  echo "e2e-save.sh: saved.bmp ($(stat -c %s "$saved") bytes) equals bromide-01.bmp byte for byte"
else
  echo "e2e-save.sh: saved.bmp differs from bromide-01.bmp" >&2
  exit 1
fi
