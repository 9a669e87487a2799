#!/usr/bin/env bash
# Photographs the viewer under Xvfb, to look at: the splash, a bromide, a
# battle scene, a face, the open Genre menu and the About panel.
#   tools/screenshots.sh [BUILD_DIR [OUT_DIR]]   (default: build, BUILD_DIR/screenshots)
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

if [ "${QUILLAMET_SCREENSHOTS_INSIDE:-}" != yes ]; then
  cmake -S "$top" -B "$build" -G Ninja >/dev/null
  cmake --build "$build" --target Quillamet quillamet-makedisc >/dev/null
  if ! unshare --user --map-root-user --mount true 2>/dev/null; then
    echo "screenshots.sh: this system allows no private mount namespace (unshare --user --mount)," >&2
    echo "so the demo disc cannot be mounted as a volume without root." >&2
    exit 1
  fi
  mkdir -p "$out"
  export QUILLAMET_SCREENSHOTS_INSIDE=yes
  exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" "$build" "$out"
fi

work=$(mktemp -d)
viewer_pid=''
cleanup() {
  [ -n "$viewer_pid" ] && kill "$viewer_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/disc" "$work/blank"
"$build/tools/quillamet-makedisc" "$work/disc" >/dev/null

# Starts the viewer in the root of folder, mounted as a volume of its own.
start_on() {
  unshare --user --map-root-user --mount -- sh -c \
    'mount --bind "$1" "$1" && cd "$1" && exec "$2"' sh "$1" "$build/Quillamet" &
  viewer_pid=$!
  window=$(xdotool search --sync --onlyvisible --name '^Quillamet$' | head -n 1)
  sleep 1
}

stop() {
  kill "$viewer_pid" 2>/dev/null || true
  wait "$viewer_pid" 2>/dev/null || true
  viewer_pid=''
}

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
