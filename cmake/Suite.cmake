# Helpers shared by every component.

# suite_test(NAME SOURCES src... [LIBS lib...] [LABELS label...])
# A GoogleTest executable; on the host build it runs natively, on the Windows build ctest runs it
# under Wine (the emulator of the toolchain). Tests are discovered when ctest runs, so building
# needs no Wine prefix.
function(suite_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  set(labels ${T_LABELS})
  if(SUITE_WIN)
    set(build win)
  else()
    set(build host)
  endif()
  list(APPEND labels ${build})
  gtest_discover_tests(${name}
    TEST_PREFIX "${build}.${name}."
    DISCOVERY_TIMEOUT 120
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${labels}")
endfunction()

# suite_ui_test(NAME COMMAND cmd...)
# A UI test: a script or program that drives a real program under Wine and Xvfb. UI tests share
# the Wine prefix and the single-instance programs, so they never run at the same time.
function(suite_ui_test name)
  cmake_parse_arguments(T "" "" "COMMAND" ${ARGN})
  add_test(NAME ${name} COMMAND ${T_COMMAND})
  set_tests_properties(${name} PROPERTIES LABELS "ui;win" RESOURCE_LOCK wine_desktop TIMEOUT 300)
endfunction()
