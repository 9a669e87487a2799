#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that every tracked C++ file is laid out as .clang-format says; prints
# each place that is not and exits non-zero. Changes nothing.
#   scripts/check-format.sh [clang-format program]
set -euo pipefail
cd "$(dirname "$0")/.."
format=${1:-${CLANG_FORMAT:-clang-format}}
git ls-files -z '*.cpp' '*.h' | xargs -0 -r "$format" --style=file --dry-run -Werror
