# SPDX-License-Identifier: GPL-3.0-or-later
# Each decoder beside the floor of the same reads and conversions.
add_executable(picture_bench picture_bench.cpp ratio_reporter.cpp)
target_link_libraries(picture_bench PRIVATE quillamet_picture quillamet_discgen benchmark::benchmark)
