# SPDX-License-Identifier: GPL-3.0-or-later
# Tests of quillamet-thumbnail: run as the desktop's thumbnail services run
# it, from its .thumbnailer file, on generated disc images (by hand, through
# tumbler, and in GNOME's sandbox); its refusals.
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
  # The thumbnails Xfce's thumbnail service, tumbler, makes over D-Bus with our
  # thumbnailer file, on a private bus and home; skipped (77) without tumbler,
  # the session bus, gdbus, chdman or ImageMagick.
  add_test(NAME thumbnails_through_tumbler
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/thumbnailer/tumbler_test.sh $<TARGET_FILE:quillamet-thumbnail>
            $<TARGET_FILE:quillamet-makedisc> ${PROJECT_SOURCE_DIR}/thumbnailer/quillamet.thumbnailer)
  set_tests_properties(thumbnails_through_tumbler PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
  # The thumbnails made inside a bubblewrap sandbox laid out as GNOME's
  # thumbnail factory (gnome-desktop) lays one out: those of single-file
  # images, none for a cue whose track is another file; skipped (77) without
  # bwrap or user namespaces, chdman or xorriso.
  add_test(NAME thumbnails_in_a_sandbox
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/thumbnailer/sandbox_test.sh $<TARGET_FILE:quillamet-thumbnail>
            $<TARGET_FILE:quillamet-makedisc> ${PROJECT_SOURCE_DIR}/thumbnailer/quillamet.thumbnailer
            ${PROJECT_BINARY_DIR})
  set_tests_properties(thumbnails_in_a_sandbox PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()
