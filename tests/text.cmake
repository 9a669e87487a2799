# SPDX-License-Identifier: GPL-3.0-or-later
# Tests of the programs' texts: the catalogues against the texts marked in the
# code, with gettext's own tools.
find_program(XGETTEXT xgettext)
find_program(MSGCMP msgcmp)
if(XGETTEXT AND MSGCMP)
  add_test(NAME catalogues_hold_every_text
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/text/catalogue_test.sh ${PROJECT_SOURCE_DIR})
endif()
