# Helpers shared by the folders' CMakeLists.

# ondra_gtest(NAME SOURCES... LIBS libs...): a GoogleTest suite registered with ctest.
# Qt-free suites also run in the sanitizer build.
function(ondra_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} test_support GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "ONDRA_TEST_TMP=${CMAKE_BINARY_DIR}/tests/tmp")
endfunction()

# ondra_qtest(NAME SOURCES... LIBS libs...): a Qt Test (or GoogleTest with a QApplication) suite
# that runs on the offscreen platform.
function(ondra_qtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} test_support Qt6::Test Qt6::Widgets)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ONDRA_OUT}
    BUILD_RPATH "$ORIGIN")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ONDRA_TEST_TMP=${CMAKE_BINARY_DIR}/tests/tmp")
endfunction()

# Static libraries that the plug-ins compile in keep their symbols to themselves.
function(ondra_hidden target)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()
