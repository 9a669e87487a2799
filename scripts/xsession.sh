# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that drive the viewer in a real window under Xvfb
# (screenshots.sh, dialog-screenshots.sh,
# e2e-save.sh). The viewer runs as on a mounted disc: with
# its current directory in the root of a folder bound onto itself in a
# private mount namespace (unshare), which needs no root.

# Builds the targets, then runs the calling script again under Xvfb with
# QUILLAMET_XSESSION=yes; returns at once when already there.
#   quillamet_enter_xsession BUILD_DIR SCRIPT ARGS... -- TARGETS...
quillamet_enter_xsession() {
  [ "${QUILLAMET_XSESSION:-}" = yes ] && return 0
  local build=$1 script=$2 args=() targets=()
  shift 2
  while [ $# -gt 0 ] && [ "$1" != -- ]; do args+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  targets=("$@")
  cmake -S "$(dirname "${BASH_SOURCE[0]}")/.." -B "$build" -G Ninja >/dev/null
  cmake --build "$build" --target "${targets[@]}" >/dev/null
  if ! unshare --user --map-root-user --mount true 2>/dev/null; then
    echo "$(basename "$script"): this system allows no private mount namespace (unshare --user --mount)," >&2
    echo "so a generated disc cannot be mounted as a volume without root." >&2
    exit 1
  fi
  export QUILLAMET_XSESSION=yes
  exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$script" "${args[@]}"
}

# Starts the viewer in the root of FOLDER, mounted as a volume of its own,
# read-only like a disc when ro is given; sets viewer_pid and window (the X
# window of the viewer).
#   quillamet_start_viewer VIEWER FOLDER [ro]
quillamet_start_viewer() {
  unshare --user --map-root-user --mount -- sh -c \
    'mount --bind "$1" "$1" && { [ "$3" != ro ] || mount -o remount,bind,ro "$1"; } && cd "$1" && exec "$2"' \
    sh "$2" "$1" "${3:-}" &
  viewer_pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quillamet$' | head -n 1)
  sleep 1
}

# A scratch folder, set in work, removed with the viewer stopped when the
# script ends.
quillamet_make_work() {
  work=$(mktemp -d)
  trap 'quillamet_stop_viewer; rm -rf "$work"' EXIT
}

# Starts the viewer with SOURCE as its argument, as a desktop opens a disc
# image with it; sets viewer_pid and window.
#   quillamet_start_viewer_on VIEWER SOURCE
quillamet_start_viewer_on() {
  "$1" "$2" &
  viewer_pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quillamet$' | head -n 1)
  sleep 1
}

# The save dialog that the last action opened, once it is up; sets dialog,
# or names SCRIPT and what opened it and exits when none comes up.
#   quillamet_wait_for_save_dialog SCRIPT WHAT
quillamet_wait_for_save_dialog() {
  dialog=''
  for _ in $(seq 50); do
    dialog=$(xdotool search --onlyvisible --name '保存|Save' 2>/dev/null | head -n 1 || true)
    [ -n "$dialog" ] && break
    sleep 0.2
  done
  if [ -z "$dialog" ]; then
    echo "$1: no save dialog appeared after $2" >&2
    exit 1
  fi
}

quillamet_stop_viewer() {
  [ -n "${viewer_pid:-}" ] || return 0
  kill "$viewer_pid" 2>/dev/null || true
  wait "$viewer_pid" 2>/dev/null || true
  viewer_pid=''
}
