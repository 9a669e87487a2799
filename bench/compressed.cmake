# SPDX-License-Identifier: GPL-3.0-or-later
# A bromide from a CHD beside decompressing its hunks straight, and the first
# picture from a .zip beside unzip -p of the same member.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QUILLAMET_BENCH_CODECS REQUIRED IMPORTED_TARGET zlib liblzma)
add_executable(compressed_bench compressed_bench.cpp ratio_reporter.cpp)
target_link_libraries(compressed_bench PRIVATE quillamet_picture quillamet_discgen benchmark::benchmark
  PkgConfig::QUILLAMET_BENCH_CODECS)
