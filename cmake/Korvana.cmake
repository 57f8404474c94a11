# Shared helpers for feature folders, tests and benchmarks.

# Each feature adds QML files and QML-facing C++ sources to one client module,
# assembled once in interface/CMakeLists.txt.
function(korvana_qml_files)
  foreach(f IN LISTS ARGN)
    get_filename_component(abs "${f}" ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY KORVANA_QML_FILES "${abs}")
  endforeach()
endfunction()

function(korvana_qml_sources)
  foreach(f IN LISTS ARGN)
    get_filename_component(abs "${f}" ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY KORVANA_QML_SOURCES "${abs}")
    # The generated type registrations include these headers by file name.
    get_filename_component(dir "${abs}" DIRECTORY)
    set_property(GLOBAL APPEND PROPERTY KORVANA_QML_INCLUDE_DIRS "${dir}")
  endforeach()
endfunction()

# Libraries the QML module links (the feature's logic library).
function(korvana_qml_link)
  set_property(GLOBAL APPEND PROPERTY KORVANA_QML_LINKS ${ARGN})
endfunction()

# korvana_add_test(NAME name SOURCES ... [LIBS ...] [ENV ...] [LABELS ...] [TIMEOUT s])
# A QtTest executable run by CTest without a display.
function(korvana_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  qt_add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test korvana_testsupport ${T_LIBS})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;KORVANA_SOURCE_DIR=${CMAKE_SOURCE_DIR};KORVANA_BINARY_DIR=${CMAKE_BINARY_DIR};${T_ENV}")
endfunction()
