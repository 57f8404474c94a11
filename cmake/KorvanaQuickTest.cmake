# korvana_add_quick_test(NAME name DIR folder [LIBS ...] [ENV ...] [TIMEOUT s] [WEBENGINE])
# A Qt Quick Test program over the tst_*.qml files of `folder` (scanned recursively), with every QML
# module of the client available and the program's objects created as main() creates them (host
# services, then the composition root) in a throwaway data folder. WEBENGINE prepares the web engine as
# the program does and points it at the embedded web content module; installing that module is left to
# the views, as in the program. Keep such tests in a folder of their own.
set(KORVANA_QUICK_TEST_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/quicktest_main.cpp.in)

function(korvana_add_quick_test)
  cmake_parse_arguments(T "WEBENGINE" "NAME;DIR;TIMEOUT" "LIBS;ENV" ${ARGN})
  get_filename_component(qml_dir "${T_DIR}" ABSOLUTE)
  set(KORVANA_QUICK_TEST_NAME ${T_NAME})
  if(T_WEBENGINE)
    set(KORVANA_QUICK_TEST_WEBENGINE 1)
  else()
    set(KORVANA_QUICK_TEST_WEBENGINE 0)
  endif()
  set(main ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_main.cpp)
  configure_file(${KORVANA_QUICK_TEST_TEMPLATE} ${main} @ONLY)

  qt_add_executable(${T_NAME} ${main})
  target_compile_definitions(${T_NAME} PRIVATE QUICK_TEST_SOURCE_DIR="${qml_dir}")
  target_link_libraries(${T_NAME} PRIVATE Qt6::QuickTest Qt6::Quick Qt6::Qml
    korvana_qml korvana_app korvana_host korvana_testsupport ${T_LIBS})
  if(T_WEBENGINE)
    add_dependencies(${T_NAME} korvana_webcontent)
    list(APPEND T_ENV "KORVANA_WEBCONTENT_MODULE=$<TARGET_FILE:korvana_webcontent>")
  endif()

  add_test(NAME ${T_NAME} COMMAND ${T_NAME} -input ${qml_dir})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;KORVANA_SOURCE_DIR=${CMAKE_SOURCE_DIR};KORVANA_BINARY_DIR=${CMAKE_BINARY_DIR};${T_ENV}")
endfunction()
