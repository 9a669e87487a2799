# SPDX-License-Identifier: GPL-3.0-or-later
# quillamet-export run as a program beside the floor of writing the same files
# durably in one process with their data syncs through io_uring (liburing) at
# once, and beside `cp -r` and `sync -f`; its contact sheet beside the PNG
# export of the same pictures; its export loop in the benchmark's own process.
if(TARGET quillamet-export)
  add_executable(export_bench export_bench.cpp ratio_reporter.cpp)
  target_link_libraries(export_bench PRIVATE quillamet_cli quillamet_discgen benchmark::benchmark PkgConfig::URING)
  target_compile_definitions(export_bench PRIVATE QUILLAMET_EXPORT_PROGRAM="$<TARGET_FILE:quillamet-export>")
  add_dependencies(export_bench quillamet-export)
endif()
