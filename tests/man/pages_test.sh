#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The manual pages: those of the viewer and the exporter name every kind of
# disc image the programs open, the Japanese ones say their encoding on their
# first line, and man formats each without a warning, in the C locale too
# (the Japanese ones load groff's Japanese line breaking themselves).
#   pages_test.sh MANDIR
set -u
mandir=$1
status=0
kinds='.iso .cue .bin .toc .ccd .img .mds .mdf .nrg .chd .zip .7z .tar .gz .xz MODE1/2048 MODE1/2352 MODE2/2336 MODE2/2352 AUDIO 2048 2336 2352 2448'
# The two programs that take a disc image as SOURCE; the thumbnailer's page
# refers to the exporter's for the kinds.
for page in "$mandir"/Quillamet.1 "$mandir"/quillamet-export.1 "$mandir"/ja/Quillamet.1 "$mandir"/ja/quillamet-export.1; do
  for kind in $kinds; do
    if ! grep -qF -- "$kind" "$page"; then
      echo "$page: does not name $kind" >&2
      status=1
    fi
  done
done
for page in "$mandir"/ja/*.1; do
  if [ "$(head -n 1 "$page")" != '.\" -*- coding: UTF-8 -*-' ]; then
    echo "$page: the first line is not the coding line" >&2
    status=1
  fi
done
if command -v man >/dev/null; then
  for page in "$mandir"/*.1 "$mandir"/ja/*.1; do
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
      printf '%s:\n%s\n' "$page" "$warnings" >&2
      status=1
    fi
  done
else
  echo "man is not installed: the pages are not formatted" >&2
fi
exit $status
