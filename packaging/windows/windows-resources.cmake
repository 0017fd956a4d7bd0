# Gives zoo.exe its icon and version information on Windows.
#
#   include(packaging/windows/windows-resources.cmake)   # on Windows, after the zoo target
#
# The version comes from project(VERSION) and
# the copyright line from LICENSE (read once, as ZOO_COPYRIGHT), so neither is written twice.

enable_language(RC)

# Each of the three must be a number: windres fails on "1,0,,0" with no clear reason.
foreach(component MAJOR MINOR PATCH)
  if(NOT PROJECT_VERSION_${component} MATCHES "^[0-9]+$")
    message(FATAL_ERROR "windows-resources.cmake: project() needs a version of the form 1.2.3")
  endif()
endforeach()

# A double quote would end the resource string early.
string(REPLACE "\"" "\"\"" ZOO_LEGAL_COPYRIGHT "${ZOO_COPYRIGHT}. MIT License")

set(ZOO_WINDOWS_ICON ${CMAKE_CURRENT_LIST_DIR}/zoo.ico)
set(zoo_rc ${CMAKE_BINARY_DIR}/packaging/windows/zoo.rc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/zoo.rc.in ${zoo_rc} @ONLY)
target_sources(zoo PRIVATE ${zoo_rc})
# The .rc names the icon by path only, so the build would not see it change.
# Source properties belong to a folder: set it where the zoo target lives.
set_property(SOURCE ${zoo_rc} TARGET_DIRECTORY zoo APPEND PROPERTY OBJECT_DEPENDS
                                                      ${ZOO_WINDOWS_ICON})
