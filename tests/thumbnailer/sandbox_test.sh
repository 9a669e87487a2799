#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# quillamet-thumbnail run as GNOME's thumbnail factory (gnome-desktop, used by
# GNOME Files) runs a thumbnailer: the Exec line of its .thumbnailer file,
# inside a bubblewrap sandbox that sees the system's /usr read-only, the one
# input file read-only as /tmp/gnome-desktop-file-to-thumbnail.EXT and a
# private writable /tmp that gets /tmp/gnome-desktop-thumbnailer.png.
# An ISO image, a CHD file and a Nero image (layout Nero1) of a generated disc
# must each give there a 92x128 PNG, the same bytes that quillamet-thumbnail
# -s 128 writes outside the sandbox for that file, and leave nothing else in
# /tmp; a cue sheet whose track is another file must give no thumbnail there
# (exit status 1, no output), as README and the manual page say, though it
# gives one outside. Exits 77 (skipped) without bwrap, chdman or xorriso, or
# where bwrap may not make its namespaces.
#   sandbox_test.sh THUMBNAIL_PROGRAM MAKEDISC_PROGRAM THUMBNAILER_FILE BUILD_TREE
# BUILD_TREE, the folder that holds THUMBNAIL_PROGRAM (and the build's message
# catalogues), is bound read-only too, where an installed program's /usr is.
set -eu
# No word here is a pattern: the lists split below are names and options.
set -f

[ $# -eq 4 ] || { echo "usage: $0 THUMBNAIL_PROGRAM MAKEDISC_PROGRAM THUMBNAILER_FILE BUILD_TREE" >&2; exit 2; }
thumbnail_program=$1
makedisc_program=$2
thumbnailer_file=$3
build_tree=$4

# Bounds on every program run, so that a hung one fails the test instead of
# hanging it; chdman compresses a whole disc.
run_seconds=30
chd_seconds=120

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }

command -v bwrap >/dev/null || skip "bwrap (bubblewrap) is not installed"
command -v chdman >/dev/null || skip "chdman (mame-tools) is not installed"
command -v xorriso >/dev/null || skip "xorriso (xorriso) is not installed"

# Absolute, with links resolved: the sandbox binds folders by these names.
build_tree=$(cd "$build_tree" && pwd -P)
program_dir=$(cd "$(dirname "$thumbnail_program")" && pwd -P)
program_name=$(basename "$thumbnail_program")
case "$program_dir/" in
  "$build_tree"/* | /usr/*) ;;
  *) fail "$thumbnail_program is neither in $build_tree nor in /usr: the sandbox would not see it" ;;
esac
# The sandbox's /tmp is a folder of ours, which would hide a build tree there.
case "$build_tree/" in
  /tmp/*) skip "the build tree $build_tree lies in /tmp, which GNOME's sandbox replaces" ;;
esac

# The Exec line, split at blanks as g_shell_parse_argv splits one without
# quotes; one with quotes or escapes would need the shell's own rules.
exec_line=$(sed -n 's/^Exec=//p' "$thumbnailer_file" | head -n 1)
[ -n "$exec_line" ] || fail "$thumbnailer_file has no Exec line"
case "$exec_line" in
  *[\"\'\\\$\`]*) fail "$thumbnailer_file: this test splits Exec at blanks only: $exec_line" ;;
esac
# Its program is looked up on PATH inside the sandbox, where ours comes first.
[ "${exec_line%% *}" = "$program_name" ] ||
  fail "$thumbnailer_file runs ${exec_line%% *}, not $program_name"

work=$(mktemp -d "${TMPDIR:-/tmp}/sandbox-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# One element of the Exec line with %s, %i, %u, %o and %% filled in as
# gnome-desktop fills them in (an unknown %X loses its %), into $expanded.
size=128
# Bromide 1 of the generated disc, 320x447, fitted into 128 pixels.
fitted=92x128
s_infile='' s_outfile=/tmp/gnome-desktop-thumbnailer.png
pct=%
expand() {
  expanded='' rest=$1
  while :; do
    case "$rest" in
      *%*)
        expanded=$expanded${rest%%"$pct"*}
        rest=${rest#*"$pct"}
        case "$rest" in
          s*) expanded=$expanded$size ;;
          i*) expanded=$expanded$s_infile ;;
          u*) expanded=${expanded}file://$s_infile ;;
          o*) expanded=$expanded$s_outfile ;;
          %*) expanded=$expanded% ;;
          *) continue ;;
        esac
        rest=${rest#?}
        ;;
      *) expanded=$expanded$rest; return ;;
    esac
  done
}

# Runs COMMAND... in the sandbox with OUTDIR as its /tmp and INPUT bound as
# /tmp/gnome-desktop-file-to-thumbnail.EXT; stdout and stderr go to
# OUTDIR.log beside it. gnome-desktop's bwrap arguments, in its order; left
# out are its seccomp filter (--seccomp FD, a BPF program it builds with
# libseccomp) and its writable GStreamer registry folder in the user's
# cache, which this program does not use. The build tree is bound where
# gnome-desktop binds its own prefix when that is not /usr, and PATH finds
# the program there first; TMPDIR is unset, as in a desktop session: a
# folder of ours would not be there inside.
#   sandbox OUTDIR INPUT EXT COMMAND...
sandbox() {
  outdir=$1 input=$2 ext=$3
  shift 3
  links=''
  for dir in bin lib64 lib sbin; do
    [ -e "/$dir" ] || continue
    # A merged /usr: /bin and the like are the same folder as /usr/bin.
    if [ "$(stat -L -c %d:%i "/$dir")" = "$(stat -L -c %d:%i "/usr/$dir")" ]; then
      links="$links --symlink /usr/$dir /$dir"
    else
      links="$links --ro-bind /$dir /$dir"
    fi
  done
  # $links holds no blanks but its own separators.
  # shellcheck disable=SC2086
  timeout -k 5 "$run_seconds" bwrap \
    --ro-bind /usr /usr \
    --ro-bind-try /etc/ld.so.cache /etc/ld.so.cache \
    $links \
    --ro-bind-try /var/cache/fontconfig /var/cache/fontconfig \
    --ro-bind-try /etc/alternatives /etc/alternatives \
    --proc /proc \
    --dev /dev \
    --chdir / \
    --setenv GIO_USE_VFS local \
    --unshare-all \
    --die-with-parent \
    --ro-bind "$build_tree" "$build_tree" \
    --setenv PATH "$program_dir:$PATH" \
    --unsetenv TMPDIR \
    --bind "$outdir" /tmp \
    --ro-bind "$input" "/tmp/gnome-desktop-file-to-thumbnail.$ext" \
    "$@" </dev/null >"$outdir.log" 2>&1
}

# Can bwrap make its sandbox here at all? Unprivileged user namespaces may be
# refused (a sysctl, AppArmor, a container), and a container may forbid a
# new /proc; GNOME could not sandbox either there.
if ! probe=$(timeout -k 5 "$run_seconds" bwrap --ro-bind / / true 2>&1); then
  skip "bwrap cannot make its namespaces here (user $(id -un)): $probe"
fi
mkdir "$work/probe"
: >"$work/probe.iso"
if ! sandbox "$work/probe" "$work/probe.iso" iso true; then
  skip "bwrap cannot make GNOME's sandbox here (user $(id -un)): $(cat "$work/probe.log")"
fi

# The generated disc as an ISO image, a cue sheet with its .bin, a Nero
# image, and a CHD made from the cue sheet.
discs=$work/discs
# The cue sheet's one file, beside it, which the sandbox does not show.
track=$discs/game.bin
timeout -k 5 "$run_seconds" "$makedisc_program" --iso "$discs/game.iso" --cue "$discs/game.cue" \
  --layout Nero1 --image "$discs/game" "$discs/folder" >"$work/makedisc.log" 2>&1 ||
  { cat "$work/makedisc.log" >&2; fail "quillamet-makedisc could not make the discs"; }
timeout -k 5 "$chd_seconds" chdman createcd -i "$discs/game.cue" -o "$discs/game.chd" >"$work/chdman.log" 2>&1 ||
  { cat "$work/chdman.log" >&2; fail "chdman could not make a CHD of game.cue"; }
grep -qF "\"${track##*/}\"" "$discs/game.cue" || fail "game.cue does not name ${track##*/} as its file"
for name in game.iso game.cue game.bin game.nrg game.chd; do
  [ -s "$discs/$name" ] || fail "the disc $name was not made"
done

# WIDTHxHEIGHT of a PNG file from its signature and IHDR chunk, or nothing.
png_size() {
  # shellcheck disable=SC2046
  set -- $(od -An -v -tu1 -N24 "$1")
  [ $# -eq 24 ] || return 0
  [ "$1 $2 $3 $4 $5 $6 $7 $8" = "137 80 78 71 13 10 26 10" ] || return 0
  [ "${13} ${14} ${15} ${16}" = "73 72 68 82" ] || return 0
  echo "$(( (${17} << 24) | (${18} << 16) | (${19} << 8) | ${20} ))x$(( (${21} << 24) | (${22} << 16) | (${23} << 8) | ${24} ))"
}

# Each image with what the sandbox must give: a thumbnail, or none for the
# cue sheet, whose .bin the sandbox does not show.
status=0
for entry in game.iso:thumbnail game.chd:thumbnail game.nrg:thumbnail game.cue:none; do
  name=${entry%%:*} want=${entry#*:} ext=${entry%%:*}
  ext=${ext##*.}
  input=$discs/$name

  # Outside the sandbox every one, the cue sheet too, is a whole disc: what
  # differs inside is the sandbox's doing. The PNG's bytes are the same on
  # every run (no time or name in it), so they are compared as they are.
  expected=$work/$name.expected.png
  if ! timeout -k 5 "$run_seconds" "$thumbnail_program" -s "$size" "$input" "$expected" >"$work/$name.expected.log" 2>&1; then
    cat "$work/$name.expected.log" >&2
    echo "FAIL: $name: quillamet-thumbnail -s $size wrote no thumbnail outside the sandbox" >&2
    status=1
    continue
  fi
  if [ ! -f "$expected" ]; then
    echo "FAIL: $name: quillamet-thumbnail -s $size exited 0 but wrote nothing outside the sandbox" >&2
    status=1
    continue
  fi
  got=$(png_size "$expected")
  if [ "$got" != "$fitted" ]; then
    echo "FAIL: $name: outside the sandbox the thumbnail is ${got:-no PNG}, not $fitted" >&2
    status=1
    continue
  fi

  # The folder gnome-desktop makes for each run, bound as /tmp.
  outdir=$(mktemp -d "$work/gnome-desktop-thumbnailer-XXXXXX")
  s_infile=/tmp/gnome-desktop-file-to-thumbnail.$ext
  # The Exec line's elements, filled in, after the sandbox's arguments.
  # shellcheck disable=SC2086
  set -- $exec_line
  count=$#
  while [ "$count" -gt 0 ]; do
    expand "$1"
    shift
    set -- "$@" "$expanded"
    count=$((count - 1))
  done
  if sandbox "$outdir" "$input" "$ext" "$@"; then rc=0; else rc=$?; fi
  # timeout's own status for a run it had to end.
  [ "$rc" -ne 124 ] || echo "($name: the sandbox did not finish within $run_seconds s)" >>"$outdir.log"
  output=$outdir/gnome-desktop-thumbnailer.png

  case "$want" in
    thumbnail)
      if [ "$rc" -ne 0 ]; then
        echo "FAIL: $name: exit status $rc in the sandbox:" >&2
        cat "$outdir.log" >&2
        status=1
      elif [ ! -f "$output" ]; then
        echo "FAIL: $name: no /tmp/gnome-desktop-thumbnailer.png in the sandbox" >&2
        status=1
      elif got=$(png_size "$output") && [ "$got" != "$fitted" ]; then
        echo "FAIL: $name: the sandbox's thumbnail is ${got:-no PNG}, not $fitted" >&2
        status=1
      elif ! cmp "$expected" "$output" >&2; then
        echo "FAIL: $name: the sandbox's thumbnail differs from the one written outside" >&2
        status=1
      else
        echo "$name: $got in the sandbox, as outside"
      fi
      ;;
    none)
      if [ "$rc" -ne 1 ]; then
        echo "FAIL: $name: exit status $rc in the sandbox, not 1:" >&2
        cat "$outdir.log" >&2
        status=1
      elif grep -q '^bwrap:' "$outdir.log"; then
        # bwrap exits 1 on its own errors too: those are no refusal.
        echo "FAIL: $name: bwrap failed:" >&2
        cat "$outdir.log" >&2
        status=1
      elif [ -e "$output" ] || [ -L "$output" ]; then
        echo "FAIL: $name: exit status 1 in the sandbox, yet it wrote /tmp/gnome-desktop-thumbnailer.png" >&2
        status=1
      elif ! grep -qF "${track##*/}" "$outdir.log"; then
        # Refused, but not for the track the sandbox hides: the sheet itself
        # was not read.
        echo "FAIL: $name: refused in the sandbox without naming its track ${track##*/}:" >&2
        cat "$outdir.log" >&2
        status=1
      else
        echo "$name: no thumbnail in the sandbox (exit status 1): $(head -n 1 "$outdir.log")"
      fi
      ;;
  esac

  # gnome-desktop removes the input's mount point and the output, then the
  # folder, and warns when the thumbnailer left anything else in it.
  rm -f "$outdir/gnome-desktop-file-to-thumbnail.$ext" "$output"
  if ! rmdir "$outdir" 2>/dev/null; then
    echo "FAIL: $name: the thumbnailer left files in its /tmp:" >&2
    ls -la "$outdir" >&2
    status=1
  fi
done
exit $status
