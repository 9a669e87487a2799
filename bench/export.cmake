# Exporting a whole disc beside the floor of writing the same bytes to as many files.
if(TARGET quillamet_cli)
  add_executable(export_bench export_bench.cpp ratio_reporter.cpp)
  target_link_libraries(export_bench PRIVATE quillamet_cli quillamet_discgen benchmark::benchmark)
endif()
