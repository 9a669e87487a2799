# SPDX-License-Identifier: GPL-3.0-or-later
# Tests of the programs' texts: the catalogues against the texts marked in the
# code, with gettext's own tools.
find_program(XGETTEXT xgettext)
find_program(MSGCMP msgcmp)
if(XGETTEXT AND MSGCMP)
  add_test(NAME catalogues_hold_every_text
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/text/catalogue_test.sh ${PROJECT_SOURCE_DIR})
endif()

# The catalogue found beside the programs when they are installed under
# another prefix than the build was told of.
add_test(NAME catalogue_found_where_installed
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/text/installed_catalogue_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(catalogue_found_where_installed PROPERTIES SKIP_RETURN_CODE 77)
