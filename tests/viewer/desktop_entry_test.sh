#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop entry, the thumbnailer file and the metainfo as desktops read
# them, against the shared MIME database of this system with ours beside it:
# valid; every type they name known to the database, under its current name
# or an older one it keeps as an alias; the entry opening the kinds only disc
# tools open, and not the ISO and raw disk images that archive managers and
# disk mounters own; the thumbnailer drawing every kind, under the name this
# database gives its files (application/vnd.efi.iso where shared-mime-info
# renamed application/x-cd-image).
#   desktop_entry_test.sh RESOURCES_DIR THUMBNAILER_FILE
set -eu
resources=$1
thumbnailer=$2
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
system=/usr/share/mime

fail() { echo "$*" >&2; exit 1; }
typesOf() { sed -n 's/^MimeType=//p' "$1" | tr ';' ' '; }
# A type under the name the database holds it by: itself, or what it is an alias of.
canonical() {
  awk -v t="$1" '$1 == t { print $2; found = 1; exit } END { if (!found) print t }' "$system/aliases" "$ours/aliases"
}
known() { cat "$system/types" "$ours/types" | grep -qx "$(canonical "$1")"; }
# The type the database gives a file name: its glob of the highest weight.
typeOfName() {
  cat "$system/globs2" "$ours/globs2" | awk -F: -v glob="*.${1##*.}" \
    '$3 == glob && $1 + 0 > best { best = $1 + 0; type = $2 } END { print type }'
}
# Whether a list of types holds type under its own name or under an alias of it.
holds() {
  for listed in $1; do
    [ "$(canonical "$listed")" = "$(canonical "$2")" ] && return 0
  done
  return 1
}

opened=$(typesOf "$entry")
drawn=$(typesOf "$thumbnailer")
[ -n "$opened" ] || fail "no MimeType in $entry"
[ -n "$drawn" ] || fail "no MimeType in $thumbnailer"
# The types newer databases (shared-mime-info 2.3 on) renamed, each with the
# older name they keep as an alias; an older database knows only the old one.
renamed="application/x-cd-image:application/vnd.efi.iso application/x-raw-disk-image:application/vnd.efi.img"
listed() { case " $1 " in *" $2 "*) return 0 ;; esac; return 1; }
for pair in $renamed; do
  old=${pair%%:*} new=${pair#*:}
  listed "$drawn" "$old" && listed "$drawn" "$new" || fail "the thumbnailer must name both $old and $new"
done
for type in $opened $drawn; do
  known "$type" && continue
  # A new name on a database older than it: the old name is what it knows.
  old=$(for pair in $renamed; do [ "${pair#*:}" != "$type" ] || echo "${pair%%:*}"; done)
  [ -n "$old" ] && known "$old" && continue
  fail "$type: not a type the database knows"
done
for type in $opened; do
  holds "$drawn" "$type" || fail "$type: opened by the entry, not drawn by the thumbnailer"
done
for name in game.cue game.toc game.nrg game.ccd game.mds game.mdf game.chd; do
  type=$(typeOfName "$name")
  [ -n "$type" ] || fail "$name: of no type"
  holds "$opened" "$type" || fail "$name ($type): not opened by the entry"
  holds "$drawn" "$type" || fail "$name ($type): not drawn by the thumbnailer"
done
for name in game.iso game.img; do
  type=$(typeOfName "$name")
  [ -n "$type" ] || fail "$name: of no type"
  holds "$opened" "$type" && fail "$name ($type): opened by the entry, which would take it from its usual handler"
  holds "$drawn" "$type" || fail "$name ($type): not drawn by the thumbnailer"
done
exit 0
