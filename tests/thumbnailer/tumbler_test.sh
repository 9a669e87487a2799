#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop's thumbnail service, tumbler, asked over D-Bus as file managers
# ask it: with quillamet.thumbnailer installed as it ships, it makes the
# normal (128-pixel) thumbnail of an ISO image, a cue sheet with its .bin and
# a CHD file of a generated disc, each one the very pixels of bromide 1 that
# quillamet-thumbnail writes when run by hand on the disc's data file.
# Everything lives in a temporary folder: HOME, the XDG folders, a session
# bus of its own and the tumblerd on it. Exits 77 (skipped) without tumbler,
# dbus-daemon and dbus-monitor, gdbus and gio, chdman or ImageMagick.
#   tumbler_test.sh THUMBNAIL_PROGRAM MAKEDISC_PROGRAM THUMBNAILER_FILE
set -eu

bus_name=org.freedesktop.thumbnails.Thumbnailer1
bus_path=/org/freedesktop/thumbnails/Thumbnailer1
# Bounds on every wait, so that a service that never answers fails the test
# instead of hanging it.
wait_seconds=30

fail() { echo "FAIL: $*" >&2; exit 1; }

# Waits until the command succeeds, for at most wait_seconds.
await() {
  tries=$((wait_seconds * 10))
  until "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

# On the private bus (run again by dbus-run-session below): a monitor of
# tumbler's signals, tumblerd, one Queue request for the three images, and the
# wait for its Finished signal. The checks follow once the bus is gone.
if [ "${1-}" = --on-bus ]; then
  # Our messages to the test's stderr; the bus's own notes stay in bus.log.
  exec 2>&3 3>&-
  work=$2 tumblerd=$3 uris=$4 types=$5
  tumbler_pid='' monitor_pid=''
  # Nothing of ours outlives the bus: tumblerd and the monitor are ended here.
  stop() {
    for pid in $tumbler_pid $monitor_pid; do kill "$pid" 2>/dev/null || :; done
    wait
  }
  trap stop EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
  # tumblerd sends its signals to the caller alone, so they are watched by
  # a monitor of the bus; the bus takes its name away once it is one.
  dbus-monitor --session "type='signal',interface='$bus_name'" >"$work/signals" 2>&1 &
  monitor_pid=$!
  await grep -q 'member=NameLost' "$work/signals" || fail "dbus-monitor did not start"
  # Started by hand: the bus has no service folders, so nothing is activated
  # behind our back with another environment.
  "$tumblerd" >"$work/tumblerd.log" 2>&1 &
  tumbler_pid=$!
  gdbus wait --session --timeout "$wait_seconds" "$bus_name" ||
    { cat "$work/tumblerd.log" >&2; fail "tumblerd did not take $bus_name on the bus"; }
  reply=$(gdbus call --session --dest "$bus_name" --object-path "$bus_path" \
    --method "$bus_name.Queue" "$uris" "$types" normal default 0)
  handle=$(echo "$reply" | sed -n 's/^(uint32 \([0-9][0-9]*\),)$/\1/p')
  [ -n "$handle" ] || fail "Queue answered '$reply'"
  finished() {
    awk -v handle="$handle" '/member=Finished$/ { getline; if ($1 == "uint32" && $2 == handle) done = 1 }
      END { exit !done }' "$work/signals"
  }
  if ! await finished; then
    cat "$work/signals" "$work/tumblerd.log" >&2
    fail "no Finished signal for request $handle within $wait_seconds s"
  fi
  # Errors are the service's word on why a thumbnail is missing.
  awk '/^(signal|method)/ { shown = / member=Error$/ } shown' "$work/signals" >&2
  exit 0
fi

thumbnail_program=$1
makedisc_program=$2
thumbnailer_file=$3

skip() { echo "SKIP: $*"; exit 77; }
command -v dbus-run-session >/dev/null && command -v dbus-daemon >/dev/null && command -v dbus-monitor >/dev/null ||
  skip "no session bus: dbus-run-session, dbus-daemon and dbus-monitor (dbus-daemon, dbus-bin) are not installed"
command -v gdbus >/dev/null && command -v gio >/dev/null || skip "gdbus and gio (libglib2.0-bin) are not installed"
command -v chdman >/dev/null || skip "chdman (mame-tools) is not installed"
command -v compare >/dev/null && command -v identify >/dev/null || skip "compare and identify (imagemagick) are not installed"
# tumblerd is in a private folder of the library directory: its path is the
# Exec line of its D-Bus service file, else the one the package lists.
system_data_dirs=${XDG_DATA_DIRS:-/usr/local/share:/usr/share}
tumblerd=''
saved_ifs=$IFS IFS=:
for dir in $system_data_dirs; do
  service=$dir/dbus-1/services/org.xfce.Tumbler.Thumbnailer1.service
  [ -f "$service" ] || continue
  tumblerd=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$service" | head -n 1)
  [ -x "$tumblerd" ] && break
  tumblerd=''
done
IFS=$saved_ifs
if [ -z "$tumblerd" ] && command -v dpkg >/dev/null; then
  tumblerd=$(dpkg -L tumbler 2>/dev/null | grep '/tumblerd$' | head -n 1) || :
fi
[ -n "$tumblerd" ] && [ -x "$tumblerd" ] || skip "tumblerd (tumbler) is not installed"

work=$(mktemp -d "${TMPDIR:-/tmp}/tumbler-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The data folders tumblerd will see: only ours, so that no .thumbnailer file
# of the system competes, each with a system MIME database in it, by which
# tumbler tells the format of the PNG it reads back.
saved_ifs=$IFS IFS=:
count=0 data_dirs=''
for dir in $system_data_dirs; do
  [ -f "$dir/mime/mime.cache" ] || continue
  count=$((count + 1))
  mkdir -p "$work/system/$count"
  ln -s "$dir/mime" "$work/system/$count/mime"
  data_dirs="$data_dirs${data_dirs:+:}$work/system/$count"
done
IFS=$saved_ifs
[ -n "$data_dirs" ] || skip "no MIME database (shared-mime-info) in $system_data_dirs"

# The disc: its folder (the data file 2), an ISO image, a cue sheet with its
# .bin, and a CHD made from the cue sheet.
"$makedisc_program" --iso "$work/discs/game.iso" --cue "$work/discs/game.cue" "$work/discs/folder" >/dev/null
chdman createcd -i "$work/discs/game.cue" -o "$work/discs/game.chd" >/dev/null 2>&1 ||
  fail "chdman could not make a CHD of game.cue"
# What the thumbnail must be: quillamet-thumbnail run by hand on the data
# file itself, fitted into 128 pixels, the normal flavour's size.
"$thumbnail_program" -s 128 "$work/discs/folder" "$work/expected.png"
size=$(identify -format '%wx%h' "$work/expected.png")
width=${size%x*} height=${size#*x}
{ [ "$width" -eq 128 ] && [ "$height" -le 128 ]; } || { [ "$height" -eq 128 ] && [ "$width" -le 128 ]; } ||
  fail "expected.png is $size, not fitted into 128 pixels"

# The private home and XDG folders; the thumbnailer file installed unchanged,
# its Exec finding the built program first on PATH; tumbler's settings with
# the thumbnailers of .thumbnailer files on, for files of any size.
export HOME="$work/home" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" \
  XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME/thumbnailers" "$XDG_CONFIG_HOME/tumbler" \
  "$work/bin" "$TMPDIR"
mkdir -m 700 "$XDG_RUNTIME_DIR"
cp "$thumbnailer_file" "$XDG_DATA_HOME/thumbnailers/"
ln -s "$(cd "$(dirname "$thumbnail_program")" && pwd)/$(basename "$thumbnail_program")" "$work/bin/quillamet-thumbnail"
printf '[DesktopThumbnailer]\nDisabled=false\nPriority=0\nLocations=\nExcludes=\nMaxFileSize=0\n' \
  >"$XDG_CONFIG_HOME/tumbler/tumbler.rc"
unset DBUS_SESSION_BUS_ADDRESS
# Only the local file system: no gvfs daemons started on the bus.
export GIO_USE_VFS=local

# The three images under their URIs and the MIME types GIO gives them with
# the system's MIME database, as a file manager sends them; each type must be
# one the thumbnailer file lists, or file managers would never run it.
listed=$(sed -n 's/^MimeType=//p' "$thumbnailer_file")
uris='' types='' names=''
# A string in GVariant's text form: quoted, its quotes and backslashes escaped.
gvariant() { printf "'%s'" "$(printf '%s' "$1" | sed "s/[\\\\']/\\\\&/g")"; }
for name in game.iso game.cue game.chd; do
  info=$(XDG_DATA_DIRS=$system_data_dirs gio info -a standard::content-type "$work/discs/$name") ||
    fail "gio info could not read $name"
  uri=$(echo "$info" | sed -n 's/^uri: //p')
  type=$(echo "$info" | sed -n 's/^ *standard::content-type: //p')
  [ -n "$uri" ] && [ -n "$type" ] || fail "gio info $name: $info"
  case ";$listed" in *";$type;"*) ;; *) fail "$name is $type, which $thumbnailer_file does not list" ;; esac
  echo "$name: $type, $uri"
  uris="$uris${uris:+, }$(gvariant "$uri")"
  types="$types${types:+, }$(gvariant "$type")"
  names="$names $name:$(printf '%s' "$uri" | md5sum | cut -d ' ' -f 1)"
done

# A session bus with no service folders and no limit on watching; tumbler's
# settings come from XDG_CONFIG_HOME, the system's folders given none.
printf '<busconfig><type>session</type><listen>unix:tmpdir=%s</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>\n' "$work" >"$work/bus.conf"
if ! XDG_DATA_DIRS="$data_dirs" XDG_CONFIG_DIRS="$work/system" PATH="$work/bin:$PATH" \
  dbus-run-session --config-file="$work/bus.conf" -- sh "$0" --on-bus "$work" "$tumblerd" "[$uris]" "[$types]" \
  3>&2 2>"$work/bus.log"; then
  cat "$work/bus.log" >&2
  fail "the request to tumbler on the private bus failed"
fi

# Every image's thumbnail under the name of its URI's MD5 sum, pixel for
# pixel the expected one (tumbler decodes what ours wrote and encodes it
# again, so the files' bytes differ).
status=0
for entry in $names; do
  name=${entry%%:*} thumbnail=$XDG_CACHE_HOME/thumbnails/normal/${entry#*:}.png
  if [ ! -f "$thumbnail" ]; then
    echo "FAIL: $name: tumbler wrote no thumbnail $thumbnail" >&2
    status=1
    continue
  fi
  got=$(identify -format '%wx%h' "$thumbnail")
  if [ "$got" != "$size" ]; then
    echo "FAIL: $name: the thumbnail is $got, not $size" >&2
    status=1
  elif ! differing=$(compare -metric AE "$work/expected.png" "$thumbnail" null: 2>&1); then
    echo "FAIL: $name: $differing pixels differ from quillamet-thumbnail's own" >&2
    status=1
  else
    echo "$name: $got, as quillamet-thumbnail draws it"
  fi
done
exit $status
