# clang-tidy over every source of src/ that this build compiles, with the
# checks and limits of .clang-tidy: one test a source, labelled "tidy", named
# tidy:src/FOLDER/FILE.cpp, that fails on any finding.
#
#   include(cmake/clang-tidy.cmake)   # after src/ and enable_testing()
#
# It reads the compile commands of this build, so it checks the sources with
# the flags and the generated ui_*.h headers they are built with; the program
# must be built first (ctest runs after the build). A cross build is not
# checked: clang-tidy would need the target's headers and flags.

if(ZOO_WINE)
  return()
endif()

find_program(ZOO_CLANG_TIDY NAMES clang-tidy clang-tidy-14
             DOC "clang-tidy, for the tests labelled tidy (Debian package clang-tidy)")

# The card window's source takes clang-tidy up to about 40 s of processor time
# (the Qt headers are parsed and checked in full); on a two-core machine
# shared with a whole test run and other builds that has taken over 150 s.
set(ZOO_TIDY_TIMEOUT 600 CACHE STRING "Seconds after which a clang-tidy test fails as hanging")

# The sources of every target defined under src/.
function(zoo_sources_of_src out)
  set(sources "")
  get_property(folders DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
  foreach(folder IN LISTS folders)
    if(NOT folder MATCHES "^${PROJECT_SOURCE_DIR}/src/")
      continue()
    endif()
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(target_sources ${target} SOURCES)
      foreach(source IN LISTS target_sources)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder})
        if(source MATCHES "\\.cpp$" AND source MATCHES "^${PROJECT_SOURCE_DIR}/src/")
          list(APPEND sources ${source})
        endif()
      endforeach()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES sources)
  list(SORT sources)
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

zoo_sources_of_src(zoo_tidy_sources)
foreach(source IN LISTS zoo_tidy_sources)
  cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE name)
  set(test tidy:${name})
  if(ZOO_CLANG_TIDY)
    set(command ${ZOO_CLANG_TIDY} -p ${CMAKE_BINARY_DIR} --quiet --warnings-as-errors=* ${source})
  else()
    # Missing, the check fails rather than passing unseen.
    set(command sh -c "echo 'clang-tidy not found: scripts/install-deps installs it' >&2; exit 1")
  endif()
  zoo_test(${test} LABELS tidy TIMEOUT ${ZOO_TIDY_TIMEOUT} COMMAND ${command})
endforeach()
