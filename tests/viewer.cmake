# Tests of the viewer window: layout, controller, probe and error box, on the
# offscreen platform with temporary folders as volumes.
if(TARGET quillamet_viewer)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  quillamet_test(viewer_tests
    SOURCES viewer/viewertest.cpp viewer/layout_test.cpp viewer/controller_test.cpp viewer/probe_test.cpp
            viewer/errorbox_test.cpp viewer/save_test.cpp
    LIBS quillamet_viewer quillamet_discgen Qt6::Test)
endif()
