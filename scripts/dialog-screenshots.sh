#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Photographs the save dialog under Xvfb at its default size, in an English
# and a Japanese locale, to look at whether its columns show their text whole.
#   scripts/dialog-screenshots.sh [BUILD_DIR [OUT_DIR]]   (default: build, BUILD_DIR/screenshots)
# The locales must be there (locale -a); as root: localedef -i en_US -f UTF-8 en_US.UTF-8.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$top/build}")
out=$(realpath -m "${2:-$build/screenshots}")

. "$top/scripts/xsession.sh"
quillamet_enter_xsession "$build" "$0" "$build" "$out" -- Quillamet quillamet-makedisc
mkdir -p "$out"

quillamet_make_work
mkdir -p "$work/disc/saved pictures"
"$build/tools/discgen/quillamet-makedisc" "$work/disc" >/dev/null
: >"$work/disc/bromide with a rather long name-01.bmp"

for locale in en_US.UTF-8 ja_JP.UTF-8; do
  if ! locale -a | grep -qix "$(echo "$locale" | sed 's/UTF-8/utf8/')"; then
    echo "dialog-screenshots.sh: no locale $locale here (locale -a); skipped" >&2
    continue
  fi
  LANG=$locale LC_ALL=$locale quillamet_start_viewer "$build/Quillamet" "$work/disc"
  xdotool windowfocus --sync "$window" key ctrl+s
  quillamet_wait_for_save_dialog dialog-screenshots.sh "Ctrl+S in $locale"
  sleep 0.8
  import -window "$dialog" "$out/save-dialog-$locale.png"
  echo "$out/save-dialog-$locale.png"
  quillamet_stop_viewer
done
