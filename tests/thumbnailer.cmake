# SPDX-License-Identifier: GPL-3.0-or-later
# Tests of quillamet-thumbnail: run as the desktop's thumbnail service runs
# it, from its .thumbnailer file, on generated disc images; its refusals.
if(TARGET quillamet-thumbnail)
  quillamet_test(thumbnailer_tests SOURCES thumbnailer/thumbnailer_test.cpp
    LIBS quillamet_thumbnailer PkgConfig::SPNG)
  target_compile_definitions(thumbnailer_tests PRIVATE
    QUILLAMET_THUMBNAIL_PROGRAM="$<TARGET_FILE:quillamet-thumbnail>"
    QUILLAMET_THUMBNAILER_FILE="${PROJECT_SOURCE_DIR}/thumbnailer/quillamet.thumbnailer"
    QUILLAMET_DESKTOP_FILE="${PROJECT_SOURCE_DIR}/resources/io.github.quillamet.Quillamet.desktop")
  add_dependencies(thumbnailer_tests quillamet-thumbnail)
  add_test(NAME ThumbnailerLinksNoQt
    COMMAND sh -c "ldd \"$0\" && ! ldd \"$0\" | grep -i qt" $<TARGET_FILE:quillamet-thumbnail>)
endif()
