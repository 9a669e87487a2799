# SPDX-License-Identifier: GPL-3.0-or-later
# Each decoder reading from disc images beside the same decoder on the plain data file.
add_executable(image_bench image_bench.cpp ratio_reporter.cpp)
target_link_libraries(image_bench PRIVATE quillamet_picture quillamet_discgen benchmark::benchmark)
