# Shared helpers for feature folders, tests and benchmarks.

# korvana_qml_module(TARGET t URI Korvana.X [QML_FILES ...] [SINGLETONS ...] [SOURCES ...] [LIBS ...]
#                    [DEPENDENCIES uri ...])
# One feature's QML module: a static backing library `t` and its plugin `tplugin` (class
# <URI without dots>Plugin). Files load from qrc:/qt/qml/<URI as path>/<file name>. Singletons are named
# here, not found in the files. DEPENDENCIES lists the modules this one imports, for the type compiler
# and qmllint.
function(korvana_qml_module)
  cmake_parse_arguments(M "" "TARGET;URI" "QML_FILES;SINGLETONS;SOURCES;LIBS;DEPENDENCIES" ${ARGN})
  foreach(f IN LISTS M_SINGLETONS)
    set_source_files_properties(${f} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
  endforeach()
  set(files ${M_QML_FILES} ${M_SINGLETONS})
  foreach(f IN LISTS files)
    get_filename_component(name ${f} NAME)
    set_source_files_properties(${f} PROPERTIES QT_RESOURCE_ALIAS ${name})
  endforeach()
  string(REPLACE "." "" class "${M_URI}")
  qt_add_qml_module(${M_TARGET}
    STATIC
    URI ${M_URI}
    VERSION 1.0
    RESOURCE_PREFIX /qt/qml
    CLASS_NAME ${class}Plugin
    QML_FILES ${files}
    SOURCES ${M_SOURCES}
    DEPENDENCIES QtQuick ${M_DEPENDENCIES}
  )
  target_link_libraries(${M_TARGET} PUBLIC Qt6::Quick Qt6::Qml ${M_LIBS})
  # The generated type registrations include the QML-facing headers by file name.
  target_include_directories(${M_TARGET} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/qml)
endfunction()

# Sanitizer findings end the process with a report; leaks of third-party libraries are listed in
# tests/sanitizer/lsan.supp.
set(KORVANA_SANITIZER_ENV
  "ASAN_OPTIONS=detect_leaks=1"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizer/lsan.supp")

# korvana_add_test(NAME name SOURCES ... [LIBS ...] [ENV ...] [LABELS ...] [TIMEOUT s] [XVFB])
# A QtTest executable run by CTest without a display. LABELS: `unit` (no service, no window) and
# `service` (against the local service) are the tests the sanitizer build runs as well. XVFB: the test
# draws its windows on a private X server (xvfb-run), not offscreen.
find_program(XVFB_RUN xvfb-run)
function(korvana_add_test)
  cmake_parse_arguments(T "XVFB" "NAME;TIMEOUT" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  qt_add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test korvana_testsupport ${T_LIBS})
  set(platform offscreen)
  if(T_XVFB)
    if(NOT XVFB_RUN)
      message(FATAL_ERROR "${T_NAME} needs xvfb-run (package xvfb): run scripts/bootstrap")
    endif()
    add_test(NAME ${T_NAME} COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x800x24" $<TARGET_FILE:${T_NAME}>)
    set(platform xcb)
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if("unit" IN_LIST T_LABELS OR "service" IN_LIST T_LABELS)
    set_property(GLOBAL APPEND PROPERTY KORVANA_SANITIZER_TESTS ${T_NAME})
  endif()
  if(KORVANA_SANITIZE)
    list(APPEND T_ENV ${KORVANA_SANITIZER_ENV})
    # Instrumented code runs several times slower.
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=${platform};QTWEBENGINE_DISABLE_SANDBOX=1;KORVANA_SOURCE_DIR=${CMAKE_SOURCE_DIR};KORVANA_BINARY_DIR=${CMAKE_BINARY_DIR};${T_ENV}")
endfunction()
