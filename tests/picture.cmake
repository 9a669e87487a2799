# SPDX-License-Identifier: GPL-3.0-or-later
# Tests of the picture library: colours, surface, catalogue, file stream, decoders.
quillamet_test(picture_tests
  SOURCES picture/colour_surface_test.cpp picture/catalogue_test.cpp picture/filestream_test.cpp
          picture/decoders_test.cpp picture/pixelkernels_test.cpp
  LIBS quillamet_picture)

# Disc images as data files. Its tests share images made once per run of the
# program, so the program runs as one test.
add_executable(discimage_tests picture/discimage_test.cpp)
target_link_libraries(discimage_tests PRIVATE quillamet_test_support GTest::gtest_main)
add_test(NAME discimage_tests COMMAND discimage_tests)
