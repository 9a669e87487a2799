# Tests of the drive list, the volume listing and the program's pictures
# (offscreen). They link the viewer library once it is there; before, they
# build the drive list's own sources.
if(TARGET Qt6::Widgets)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  set(drives_sources drives/volumes_test.cpp drives/drivecombobox_test.cpp drives/resources_test.cpp)
  if(TARGET quillamet_viewer)
    quillamet_test(drives_tests SOURCES ${drives_sources} LIBS quillamet_viewer Qt6::Test)
  else()
    quillamet_test(drives_tests
      SOURCES ${drives_sources} ${PROJECT_SOURCE_DIR}/viewer/volumes.cpp ${PROJECT_SOURCE_DIR}/viewer/drivecombobox.cpp
      LIBS quillamet_resources Qt6::Widgets Qt6::Test)
    set_target_properties(drives_tests PROPERTIES AUTOMOC ON)
    target_include_directories(drives_tests PRIVATE ${PROJECT_SOURCE_DIR}/viewer)
  endif()
endif()
if(TARGET drives_tests)
  target_compile_definitions(drives_tests PRIVATE QUILLAMET_RESOURCES_DIR="${PROJECT_SOURCE_DIR}/resources")
endif()
