# Checks the places that name the version but cannot be generated from
# project(VERSION): the newest entry of the Debian changelog, and the package
# file names the documents give as examples to type. Everything else that
# shows the version (the program, the manual page, the metainfo, zoo.exe's
# resources, the Windows read-me and installer) gets it from the build.
#
#   cmake -DVERSION=1.2.3 -DSOURCE_DIR=path/to/checkout -P cmake/check-version.cmake

if(NOT VERSION OR NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DVERSION=X.Y.Z -DSOURCE_DIR=DIR -P check-version.cmake")
endif()

set(problems "")

# "zoo-register (1.2.3) unstable; urgency=medium" heads the newest entry.
file(STRINGS ${SOURCE_DIR}/packaging/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^zoo-register \\(([^)]*)\\) ")
  string(APPEND problems "packaging/changelog:1: no version in \"${changelog_head}\"\n")
elseif(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  string(APPEND problems
         "packaging/changelog:1: the newest entry is ${CMAKE_MATCH_1}; add an entry for ${VERSION}\n")
endif()

# zoo-register_1.2.3_amd64.deb, zoo-register-1.2.3-setup-x64.exe ...
foreach(document README.md CONTRIBUTING.md packaging/windows/README.md)
  if(NOT EXISTS ${SOURCE_DIR}/${document})
    continue()
  endif()
  # One list item a line: the characters that a CMake list treats specially
  # are taken out first, so that the line numbers stay right.
  file(READ ${SOURCE_DIR}/${document} text)
  string(REGEX REPLACE "[][;\\]" " " text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(line_number 0)
  foreach(line IN LISTS lines)
    math(EXPR line_number "${line_number} + 1")
    string(REGEX MATCHALL "zoo-register[-_][0-9]+\\.[0-9]+\\.[0-9]+" names "${line}")
    foreach(name IN LISTS names)
      string(REGEX REPLACE "^zoo-register[-_]" "" named_version "${name}")
      if(NOT named_version STREQUAL VERSION)
        string(APPEND problems "${document}:${line_number}: ${name}, not version ${VERSION}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "The version in CMakeLists.txt is ${VERSION}, but\n${problems}")
endif()
message(STATUS "Version ${VERSION}: the changelog and the documents agree")
