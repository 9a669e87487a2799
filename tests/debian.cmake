# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package's control file against what the programs need.
quillamet_test(debian_tests SOURCES debian/control_test.cpp)
target_compile_definitions(debian_tests PRIVATE QUILLAMET_DEBIAN_CONTROL="${PROJECT_SOURCE_DIR}/debian/control")
