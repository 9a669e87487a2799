# SPDX-License-Identifier: GPL-3.0-or-later
# The manual pages in English and Japanese: what they name and how man
# formats them.
add_test(NAME man_pages_name_every_image_kind
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/man/pages_test.sh ${PROJECT_SOURCE_DIR}/man)
