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

# The precompiled headers hold only for sources compiled with the same Qt macros: every Qt suite
# and the headers take all the Qt modules the program uses (the Qt Test headers add helpers for
# each module they find). Qt Test also defines each suite's own folders, which would make the
# headers differ from suite to suite; no suite looks for test data through them.
function(ondra_qtest_same_macros target)
  target_link_libraries(${target} PRIVATE Qt6::Test Qt6::Widgets Qt6::PrintSupport Qt6::Network)
  target_compile_options(${target} PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
endfunction()

# The Qt Test and Qt Widgets headers, most of the time a Qt suite's source takes to compile:
# compiled once, and every Qt suite takes them precompiled.
function(ondra_qtest_headers)
  if(NOT TARGET ondra_qtest_headers)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/ondra_qtest_headers.cpp CONTENT "")
    add_library(ondra_qtest_headers STATIC ${CMAKE_BINARY_DIR}/ondra_qtest_headers.cpp)
    set_target_properties(ondra_qtest_headers PROPERTIES AUTOMOC OFF)
    target_precompile_headers(ondra_qtest_headers PRIVATE <QtTest/QtTest> <QApplication> <QCheckBox>
      <QComboBox> <QDialog> <QLabel> <QLineEdit> <QMenuBar> <QPainter> <QPushButton>)
    ondra_qtest_same_macros(ondra_qtest_headers)
  endif()
endfunction()

# ondra_qtest(NAME SOURCES... LIBS libs...): a Qt Test (or GoogleTest with a QApplication) suite
# that runs on the offscreen platform.
function(ondra_qtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} test_support Qt6::Test Qt6::Widgets)
  ondra_qtest_headers()
  ondra_qtest_same_macros(${name})
  target_precompile_headers(${name} REUSE_FROM ondra_qtest_headers)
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
