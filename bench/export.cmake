# SPDX-License-Identifier: GPL-3.0-or-later
# quillamet-export run as a program beside `cp -r` and `sync -f` of the files
# it writes, and its export loop in the benchmark's own process.
if(TARGET quillamet-export)
  add_executable(export_bench export_bench.cpp ratio_reporter.cpp)
  target_link_libraries(export_bench PRIVATE quillamet_cli quillamet_discgen benchmark::benchmark)
  target_compile_definitions(export_bench PRIVATE QUILLAMET_EXPORT_PROGRAM="$<TARGET_FILE:quillamet-export>")
  add_dependencies(export_bench quillamet-export)
endif()
