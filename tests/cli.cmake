# Tests of the quillamet-export program, run as a program.
if(TARGET quillamet-export)
  quillamet_test(cli_tests
    SOURCES cli/exporter_test.cpp
    LIBS quillamet_export quillamet_discgen Qt6::Gui)
  target_compile_definitions(cli_tests PRIVATE QUILLAMET_EXPORT_PROGRAM="$<TARGET_FILE:quillamet-export>")
  add_dependencies(cli_tests quillamet-export)
endif()
