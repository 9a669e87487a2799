#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Quillamet and opens it on the demo disc, as a user would with a real
# one: the generated data file "2" lies in the root of a mounted volume that
# holds the current directory, so the window opens on the first bromide.
#   ./run.sh           the demo disc as a mounted volume where the system allows it
#   ./run.sh --image   the demo disc as a disc image (.bin and .cue) named on the command line
#
# The volume is a bind mount in a private mount namespace (unshare), which
# needs no root and leaves the system's mounts alone. Where the system forbids
# that, Quillamet opens the demo disc's image instead, as a user opens an
# image. With no display the viewer runs under Xvfb and the script saves a
# screenshot, then exits.
set -euo pipefail
cd "$(dirname "$0")"
top=$PWD
case "${1:-}" in
  "") way=volume ;;
  --image) way=image ;;
  *) echo "usage: $0 [--image]" >&2; exit 2 ;;
esac
. scripts/deps.sh
quillamet_install_deps

cmake -S . -B build -G Ninja >/dev/null
# Only what the demo runs (the viewer, its message catalogues and the
# generator), so that the window shows after the shortest build; ./test.sh
# builds the rest.
cmake --build build -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target Quillamet quillamet_catalogues quillamet-makedisc

disc=$top/demo/disc
image=$top/demo/quillamet-demo.cue
mkdir -p "$disc"
build/tools/discgen/quillamet-makedisc "$disc" >/dev/null
echo "Demo disc: $disc/2"

viewer=$top/build/Quillamet
# The viewer's messages from the catalogues just built, not the installed ones.
export QUILLAMET_LOCALEDIR=$top/build/locale
screenshot=$top/build/screenshot.png

# The demo folder bound onto itself becomes a mount point of its own, which
# the drive list offers and selects.
if [ "$way" = volume ] && ! why=$(unshare --user --map-root-user --mount -- mount --bind "$disc" "$disc" 2>&1); then
  way=image
  cat >&2 <<EOF
run.sh: this system does not let an ordinary process mount in a private
mount namespace (unshare --user --map-root-user --mount said: ${why:-nothing}).
User namespaces are switched off or restricted here, e.g. by
kernel.unprivileged_userns_clone=0, kernel.apparmor_restrict_unprivileged_userns=1
or a container's seccomp profile. So the demo disc opens as a disc image instead:
    "$viewer" "$image"
To view it as a mounted volume, mount it yourself, as root, and start Quillamet on it:
    mkdir -p /mnt/quillamet                 # as root
    mount --bind "$disc" /mnt/quillamet     # as root
    cd /mnt/quillamet && "$viewer"
EOF
fi
if [ "$way" = image ]; then
  # A raw image as game discs are ripped: Mode 2 Form 1 data, an audio track after it.
  build/tools/discgen/quillamet-makedisc --cue "$image" --mode 2 "$disc" >/dev/null
  echo "Demo disc image: $image"
fi

launch() {  # runs the viewer in the foreground; exec keeps its process id
  if [ "$way" = volume ]; then
    exec unshare --user --map-root-user --mount -- sh -c \
      'mount --bind "$1" "$1" && cd "$1" && exec "$2"' sh "$disc" "$viewer"
  else
    exec "$viewer" "$image"
  fi
}

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  (launch)
  exit $?
fi

# No display: a virtual one, the window photographed once it shows a picture.
headless() {
  launch &
  local pid=$! window='' shown=no
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^Quillamet$' 2>/dev/null | head -n 1 || true)
    if [ -n "$window" ] && import -window "$window" "$screenshot" 2>/dev/null; then
      # The splash has a few hundred colours at most; a bromide has thousands.
      if [ "$(convert "$screenshot" -format %k info:)" -gt 1000 ]; then
        shown=yes
        break
      fi
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ "$shown" = yes ]; then
    echo "Screenshot of the viewer on the demo disc ($way): $screenshot"
  else
    echo "run.sh: the viewer did not show the first picture; last screenshot: $screenshot" >&2
    return 1
  fi
}

# xvfb-run is a sh script, which drops exported functions: pass them as text.
export top disc image viewer screenshot way
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash -c "$(declare -f launch headless); headless"
