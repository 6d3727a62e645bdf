# Helpers shared by every component.

# suite_test(NAME SOURCES src... [LIBS lib...] [RESOURCE_LOCK name])
# Each test is labelled with its build (host or win); its name carries the component.
# A GoogleTest executable; on the host build it runs natively, on the Windows build ctest runs it
# under Wine (the emulator of the toolchain). Tests are discovered when ctest runs, so building
# needs no Wine prefix.
function(suite_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;RESOURCE_LOCK" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  if(SUITE_WIN)
    set(build win)
  else()
    set(build host)
  endif()
  # One label: the discovery script passes properties on as plain words, so a list-valued
  # LABELS would swallow the properties after it.
  set(lock)
  if(T_RESOURCE_LOCK)
    set(lock RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()
  # Value-parameterized tests keep their case names (NO_PRETTY_VALUES): a printed parameter
  # would make names of hundreds of characters and pad every line of the log to them.
  # The prefix is the build and the executable without its "_tests": host.rlm_core.Grammar.X.
  string(REGEX REPLACE "_tests$" "" short ${name})
  gtest_discover_tests(${name}
    TEST_PREFIX "${build}.${short}."
    NO_PRETTY_VALUES NO_PRETTY_TYPES
    DISCOVERY_TIMEOUT 120
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${build} ${lock})
endfunction()

# suite_ui_test(NAME COMMAND cmd...)
# A UI test: a script or program that drives a real program under Wine and Xvfb. UI tests share
# the Wine prefix and the single-instance programs, so they never run at the same time.
function(suite_ui_test name)
  cmake_parse_arguments(T "" "" "COMMAND" ${ARGN})
  add_test(NAME ${name} COMMAND ${T_COMMAND})
  set_tests_properties(${name} PROPERTIES LABELS "ui;win" RESOURCE_LOCK wine_desktop TIMEOUT 300)
endfunction()

# suite_ui_script(NAME FILE.ui [EXPECT_FAILURE text...])
# One UI driver script run by tests/ui/run-ui-test (fresh kernel store, the built programs);
# with EXPECT_FAILURE the script must fail with each text in its message.
function(suite_ui_script name script)
  cmake_parse_arguments(T "" "" "EXPECT_FAILURE" ${ARGN})
  set(expect)
  foreach(t ${T_EXPECT_FAILURE})
    list(APPEND expect --expect-failure "${t}")
  endforeach()
  suite_ui_test(${name} COMMAND bash ${CMAKE_SOURCE_DIR}/tests/ui/run-ui-test
                --bin $<TARGET_FILE_DIR:uidrive> ${expect} ${script})
endfunction()

# suite_ui_tests(PROGRAM [DIR dir])
# Every DIR/*.ui (default: tests/ui of the calling folder) becomes the UI test
# ui.PROGRAM.NAME. suite_program calls it for each program, so a new script is registered
# by dropping it into the program's tests/ui.
function(suite_ui_tests prog)
  cmake_parse_arguments(T "" "DIR" "" ${ARGN})
  if(NOT SUITE_WIN)
    return()
  endif()
  if(NOT T_DIR)
    set(T_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests/ui)
  endif()
  file(GLOB scripts CONFIGURE_DEPENDS ${T_DIR}/*.ui)
  foreach(script ${scripts})
    get_filename_component(case ${script} NAME_WE)
    suite_ui_script(ui.${prog}.${case} ${script})
  endforeach()
endfunction()

# suite_icon(OUTVAR XPM): makes an .ico in the build tree from a text XPM image (ImageMagick),
# so no binary image is kept in the sources. OUTVAR gets the .ico path.
function(suite_icon outvar xpm)
  get_filename_component(base ${xpm} NAME_WE)
  set(ico ${CMAKE_CURRENT_BINARY_DIR}/${base}.ico)
  add_custom_command(OUTPUT ${ico}
    COMMAND convert ${xpm} ${ico}
    DEPENDS ${xpm}
    COMMENT "Icon ${base}.ico")
  set(${outvar} ${ico} PARENT_SCOPE)
endfunction()

# suite_program(NAME WIN32|CONSOLE SOURCES src... RC file.rc [ICONS a.xpm...] [DATA file...]
#               [LIBS lib...] [RC_DEPENDS generated files the resource script includes])
# A program of the suite (Windows build only). The resource script sees the program's win/
# folder (resource.h), the frame's shared string tables and the generated icons. DATA files are
# copied beside the executable (help texts).
# suite_id_names(PROGRAM HEADER...): the resource headers whose "#define IDC_X 1234" names a UI
# script may use for PROGRAM (press IDC_SAVE), as bin/PROGRAM.ids beside the program, which
# the UI driver reads. Made again whenever a header changes.
function(suite_id_names name)
  set(text "")
  foreach(h ${ARGN})
    if(EXISTS ${h})
      file(READ ${h} part)
      string(APPEND text "${part}\n")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${h})
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/bin/${name}.ids CONTENT "${text}" @ONLY)
endfunction()

function(suite_program name kind)
  cmake_parse_arguments(P "" "RC" "SOURCES;ICONS;DATA;LIBS;RC_DEPENDS" ${ARGN})
  set(icons)
  foreach(x ${P_ICONS})
    suite_icon(ico ${x})
    list(APPEND icons ${ico})
  endforeach()
  if(kind STREQUAL "WIN32")
    add_executable(${name} WIN32 ${P_SOURCES} ${P_RC})
  else()
    add_executable(${name} ${P_SOURCES} ${P_RC})
  endif()
  if(icons OR P_RC_DEPENDS)
    set_source_files_properties(${P_RC} PROPERTIES OBJECT_DEPENDS "${icons};${P_RC_DEPENDS}")
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/win
    ${CMAKE_CURRENT_BINARY_DIR} ${FRAME_RES_DIR} ${FRAME_WIN_DIR})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  if(P_LIBS MATCHES "(^|;)(ksv|pkg|frame)(;|$)")
    add_test(NAME win.${name}.imports_by_ordinal
      COMMAND ${CMAKE_SOURCE_DIR}/cmake/check-ordinal-imports.sh $<TARGET_FILE:${name}>)
    set_tests_properties(win.${name}.imports_by_ordinal PROPERTIES LABELS win)
  endif()
  suite_ui_tests(${name})
  file(GLOB id_headers ${CMAKE_CURRENT_SOURCE_DIR}/win/*_ids.h)
  suite_id_names(${name} ${CMAKE_CURRENT_SOURCE_DIR}/win/resource.h ${id_headers})
  foreach(d ${P_DATA})
    get_filename_component(dn ${d} NAME)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${d} $<TARGET_FILE_DIR:${name}>/${dn})
  endforeach()
endfunction()

# suite_string_table(OUTVAR SOURCE [MIN_ID]): a resource string table generated from the
# {id, "text"} table of a pure core's messages (ids from MIN_ID on, 133 unless given: the
# programs that include the frame's kernel status table leave its ids to it), in the build tree.
function(suite_string_table outvar source)
  set(min_id 133)
  if(ARGC GREATER 2)
    set(min_id ${ARGV2})
  endif()
  get_filename_component(base ${source} NAME_WE)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${base}_strings.rc)
  add_custom_command(OUTPUT ${rc}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${source} -DOUTPUT=${rc} -DMIN_ID=${min_id}
            -P ${CMAKE_SOURCE_DIR}/cmake/gen-string-table.cmake
    DEPENDS ${source} ${CMAKE_SOURCE_DIR}/cmake/gen-string-table.cmake
    COMMENT "String table from ${base}")
  set(${outvar} ${rc} PARENT_SCOPE)
endfunction()

# suite_fuzz(NAME SOURCES src... [LIBS lib...] [INCLUDES dir...] [CORPUS dir...] [DICT file])
# A libFuzzer target. Fuzz targets exist only in the fuzz build (clang, -DSUITE_FUZZ=ON; see
# scripts/fuzz), where every file of the build, the libraries under test included, is compiled
# with -fsanitize=fuzzer-no-link, so that the fuzzer gets coverage feedback from the code it
# tests and not only from the harness; the target itself is linked with -fsanitize=fuzzer.
# CORPUS names the folders of seed inputs, DICT a libFuzzer dictionary of the format's tokens. Each
# target is listed in <build>/fuzz_targets.txt (name, executable, the seed folders joined by
# commas, dictionary; "-" for none) for scripts/fuzz; `cmake --build <build> --target fuzz` builds all.
# In the ordinary host build the same sources are linked with a replay main instead
# (tests/support/fuzz_replay_main.cpp): ctest host.NAME.replay runs the entry on an empty input
# and on the CORPUS seeds, so a harness that no longer builds or a seed that fails shows there.
function(suite_fuzz name)
  cmake_parse_arguments(F "" "DICT" "SOURCES;LIBS;INCLUDES;CORPUS" ${ARGN})
  if(NOT SUITE_FUZZ)
    if(NOT SUITE_WIN)
      add_executable(${name}_replay ${F_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/fuzz_replay_main.cpp)
      target_link_libraries(${name}_replay PRIVATE ${F_LIBS})
      target_include_directories(${name}_replay PRIVATE ${F_INCLUDES})
      add_test(NAME host.${name}.replay COMMAND ${name}_replay ${F_CORPUS})
      set_tests_properties(host.${name}.replay PROPERTIES LABELS host)
    endif()
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_include_directories(${name} PRIVATE ${F_INCLUDES})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz ${name})
  set(corpus "-")
  if(F_CORPUS)
    string(REPLACE ";" "," corpus "${F_CORPUS}")
  endif()
  set(dict "-")
  if(F_DICT)
    set(dict ${F_DICT})
  endif()
  file(APPEND ${CMAKE_BINARY_DIR}/fuzz_targets.txt
    "${name} ${CMAKE_BINARY_DIR}/bin/${name} ${corpus} ${dict}\n")
endfunction()

# suite_fuzz_seeds(NAME SOURCES src... [LIBS lib...] [INCLUDES dir...] DIR dir [arg...])
# A program of the ordinary host build that writes fuzz seeds with the project's own code into
# dir (the component's fuzz folder, checked in; further arguments follow it); `cmake --build <host build> --target fuzz_seeds`
# (scripts/fuzz-seeds) runs every one of them, to make the seeds again after a format changed.
function(suite_fuzz_seeds name)
  cmake_parse_arguments(G "" "" "SOURCES;LIBS;INCLUDES;DIR" ${ARGN})
  if(SUITE_FUZZ OR SUITE_WIN)
    return()
  endif()
  add_executable(${name} EXCLUDE_FROM_ALL ${G_SOURCES})
  target_link_libraries(${name} PRIVATE ${G_LIBS})
  target_include_directories(${name} PRIVATE ${G_INCLUDES})
  add_custom_target(${name}_run COMMAND ${name} ${G_DIR} DEPENDS ${name}
    COMMENT "Fuzz seeds of ${name}" VERBATIM)
  add_dependencies(fuzz_seeds ${name}_run)
endfunction()

# suite_fixtures(TARGET ARRAY DIR dir [PATTERN glob])
# Reads the fixture files of dir (default pattern *.hex) into the test program at build time:
# generates <ARRAY>.inc in the build tree, holding
#   const suite_test::Fixture ARRAY[] = {{"file name", "contents"}, ...};
# which the test includes after "fixture.h" (tests/support; HexFixtureBytes, FixtureTag). A new
# or changed fixture file reconfigures the build.
function(suite_fixtures target array)
  cmake_parse_arguments(X "" "DIR;PATTERN" "" ${ARGN})
  if(NOT X_PATTERN)
    set(X_PATTERN "*.hex")
  endif()
  file(GLOB files CONFIGURE_DEPENDS ${X_DIR}/${X_PATTERN})
  list(SORT files)
  set(inc "// Generated by suite_fixtures from ${X_DIR}/${X_PATTERN}.\nconst suite_test::Fixture ${array}[] = {\n")
  foreach(f ${files})
    get_filename_component(n ${f} NAME)
    # Every byte as an escape, so that line ends, NUL bytes and quotes come through unchanged.
    file(READ ${f} hex HEX)
    string(LENGTH "${hex}" digits)
    math(EXPR size "${digits} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
    string(APPEND inc "    {\"${n}\", \"${escaped}\", ${size}},\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${f})
  endforeach()
  if(NOT files)
    string(APPEND inc "    {\"\", \"\", 0},\n")
  endif()
  string(APPEND inc "};\n")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/fixtures_${target}/${array}.inc)
  set(old "")
  if(EXISTS ${out})
    file(READ ${out} old)
  endif()
  if(NOT old STREQUAL inc)
    file(WRITE ${out} "${inc}")
  endif()
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/fixtures_${target})
  target_link_libraries(${target} PRIVATE suite_test_fixtures)
endfunction()

# suite_delay_import(DLL): the imported library target DLL_delay, a delay-import library of
# DLL.dll (it loads at its first call, not at the program's start). It is made at configure time
# from the toolchain's import library, so every function that library names can be called.
function(suite_delay_import dll)
  find_library(${dll}_IMPORT_LIB ${dll} REQUIRED)
  execute_process(COMMAND ${CMAKE_NM} ${${dll}_IMPORT_LIB} OUTPUT_VARIABLE symbols
    COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL " I __imp_[A-Za-z0-9_]+" imports "${symbols}")
  list(TRANSFORM imports REPLACE " I __imp_" "")
  list(REMOVE_DUPLICATES imports)
  list(JOIN imports "\n" exports)
  set(def ${CMAKE_CURRENT_BINARY_DIR}/${dll}_delay.def)
  set(lib ${CMAKE_CURRENT_BINARY_DIR}/lib${dll}_delay.a)
  file(WRITE ${def} "LIBRARY ${dll}.dll\nEXPORTS\n${exports}\n")
  execute_process(COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --output-delaylib ${lib}
    COMMAND_ERROR_IS_FATAL ANY)
  add_library(${dll}_delay STATIC IMPORTED GLOBAL)
  set_target_properties(${dll}_delay PROPERTIES IMPORTED_LOCATION ${lib})
endfunction()
