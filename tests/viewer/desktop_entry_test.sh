#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop entry and the metainfo as desktops read them: valid, and opening the
# disc image kinds it names, each a type that the shared MIME database (the
# system's, with ours beside it) knows and gives to the file names users have.
#   desktop_entry_test.sh RESOURCES_DIR
set -eu
resources=$1
entry=$resources/io.github.quillamet.Quillamet.desktop
desktop-file-validate "$entry"
# The metainfo as software centres read it, its screenshot and homepage included.
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$resources/io.github.quillamet.Quillamet.metainfo.xml"
fi

ours=$(mktemp -d)
trap 'rm -rf "$ours"' EXIT
mkdir "$ours/packages"
cp "$resources/io.github.quillamet.Quillamet.mime.xml" "$ours/packages/"
update-mime-database "$ours"

types=$(sed -n 's/^MimeType=//p' "$entry" | tr ';' ' ')
[ -n "$types" ] || { echo "no MimeType in $entry" >&2; exit 1; }
for type in $types; do
  cat /usr/share/mime/types "$ours/types" | grep -qx "$type" \
    || { echo "$type: not a type the database knows" >&2; exit 1; }
done
for pair in game.iso:application/x-cd-image game.cue:application/x-cue game.toc:application/x-cdrdao-toc \
            game.nrg:application/x-nrg game.ccd:application/x-ccd game.mds:application/x-mds \
            game.mdf:application/x-mdf game.img:application/x-raw-disk-image game.chd:application/x-chd \
            game.chd:application/x-mame-chd; do
  name=${pair%%:*} type=${pair#*:}
  cat /usr/share/mime/globs2 "$ours/globs2" | grep -q "^[0-9]*:$type:\*\.${name##*.}\$" \
    || { echo "$name: not of type $type" >&2; exit 1; }
  case " $types " in *" $type "*) ;; *) echo "$type: not opened by the entry" >&2; exit 1 ;; esac
done
