# How every check of this project becomes a ctest test: zoo_test, and what
# it decides once for every test of a build (its name's prefix, its label,
# its time limit, its environment, whether it runs under Wine).
#
#   include(cmake/zoo-test.cmake)   # after project(), before the first target
#
# The GoogleTest and Qt Test helpers of tests/CMakeLists.txt are built on it.

# The one question of "is this the Wine build": the only cross build is for
# Windows, and the programs it builds run here under Wine. The Windows
# presets ("mingw" in CMakePresets.json) name cmake/wine-run as the emulator.
set(ZOO_WINE ${CMAKE_CROSSCOMPILING})
if(ZOO_WINE AND ZOO_TESTS AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(FATAL_ERROR "The Windows tests run under Wine: configure with the preset windows-core or "
                      "windows, which name cmake/wine-run as CMAKE_CROSSCOMPILING_EMULATOR")
endif()
if(ZOO_WINE AND CMAKE_CROSSCOMPILING_EMULATOR)
  # Every Windows program of the build runs in one Wine prefix inside the
  # build folder; the preset names only the launcher, and the prefix follows
  # the build folder wherever it is. Set before the first target, which
  # takes the emulator from this variable.
  list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 ZOO_WINE_RUN)
  set(ZOO_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZOO_WINE_RUN} ${ZOO_WINE_PREFIX})
endif()

# Every test is ended as failed after this many seconds, so that a hang
# fails fast under the test's name instead of holding up the whole run. The
# slowest tests (the window tests, run as one program each, and the first
# Windows test, which starts Wine) take up to about a minute on a busy
# two-core machine (the window test of the card window 53 s, loaded and
# niced); the limit is about three times that.
set(ZOO_TEST_TIMEOUT 150 CACHE STRING "Seconds after which a test fails as hanging")

# Windows tests are named apart, so that a run over several builds tells
# them from the native ones, and labelled, so that `ctest -L windows` picks
# them.
if(ZOO_WINE)
  set(ZOO_TEST_PREFIX "windows:")
  set(ZOO_TEST_LABEL windows)
else()
  set(ZOO_TEST_PREFIX "")
  set(ZOO_TEST_LABEL native)
endif()

# What a test leaves behind stays in the build folder: the folder every
# test gets as TMPDIR, made here so that it is there before the first test.
set(ZOO_TEST_TMPDIR ${CMAKE_BINARY_DIR}/tmp)
file(MAKE_DIRECTORY ${ZOO_TEST_TMPDIR})

# Tests that need an X display run on one of their own, made by this
# launcher; they are labelled display.
set(ZOO_DISPLAY_LAUNCHER ${PROJECT_SOURCE_DIR}/tests/support/with-display)

# zoo_test(NAME [DISPLAY] [WINE] [TIMEOUT SECONDS] [LABELS LABEL...]
#          [ENVIRONMENT VAR=VALUE...] [FIXTURES_REQUIRED FIXTURE...]
#          [PROPERTIES PROPERTY VALUE...] COMMAND...)
# A test run by a script or program of its own, named NAME after the
# build's prefix, with a time limit (ZOO_TEST_TIMEOUT unless given), a UTF-8
# locale (the scripts match Russian window titles and texts), and TMPDIR and
# XDG_DATA_HOME in the build folder.
#   DISPLAY      gives it an X display of its own and the label display.
#   WINE         says that it uses the build's Wine prefix (a fixture that
#                ends the prefix's server after the last such test).
#   LABELS       labels a check of the sources by what it checks (format,
#                tidy, fuzz ...) instead of by the system it runs on.
#   ENVIRONMENT  adds variables to its environment.
function(zoo_test name)
  cmake_parse_arguments(ARG "DISPLAY;WINE" "TIMEOUT"
                        "COMMAND;LABELS;ENVIRONMENT;FIXTURES_REQUIRED;PROPERTIES" ${ARGN})
  set(labels ${ZOO_TEST_LABEL})
  if(ARG_LABELS)
    set(labels ${ARG_LABELS})
  endif()
  set(command ${ARG_COMMAND})
  if(ARG_DISPLAY)
    set(command ${ZOO_DISPLAY_LAUNCHER} ${command})
    list(APPEND labels display)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT ${ZOO_TEST_TIMEOUT})
  endif()
  set(fixtures ${ARG_FIXTURES_REQUIRED})
  if(ARG_WINE AND ZOO_WINE)
    list(APPEND fixtures wine)
  endif()
  # The program keeps the keeper's unsaved work in the user's own data
  # folder; a test's programs keep it in a folder of the test's own, never
  # in the real user's.
  set(environment LC_ALL=C.UTF-8 TMPDIR=${ZOO_TEST_TMPDIR}
                  XDG_DATA_HOME=${ZOO_TEST_TMPDIR}/data-home/${name} ${ARG_ENVIRONMENT})
  set(test ${ZOO_TEST_PREFIX}${name})
  add_test(NAME ${test} COMMAND ${command})
  set_tests_properties(${test} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${labels}"
                                          ENVIRONMENT "${environment}")
  if(fixtures)
    set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED "${fixtures}")
  endif()
  if(ARG_PROPERTIES)
    set_tests_properties(${test} PROPERTIES ${ARG_PROPERTIES})
  endif()
endfunction()
