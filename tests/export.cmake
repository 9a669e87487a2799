# Tests of the export: the BMP writer, safe saving, and the quillamet-export program.
if(TARGET quillamet_export)
  quillamet_test(export_tests
    SOURCES export/bmpwriter_test.cpp export/safesave_test.cpp
    LIBS quillamet_export quillamet_discgen)
endif()
if(TARGET quillamet-export)
  quillamet_test(exporter_tests
    SOURCES export/exporter_test.cpp
    LIBS quillamet_export quillamet_discgen Qt6::Gui)
  target_compile_definitions(exporter_tests PRIVATE QUILLAMET_EXPORT_PROGRAM="$<TARGET_FILE:quillamet-export>")
  add_dependencies(exporter_tests quillamet-export)
endif()
