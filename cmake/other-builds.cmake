# Builds that need another compiler (clang for the fuzz targets, MinGW-w64
# for Windows) cannot be part of this one. Each configure preset named in
# ZOO_WITH_BUILDS is built as a step of this build, in the folder its preset
# gives, and its tests join this build's, so that one ctest runs them all and
# one summary counts them.
include(ExternalProject)
include(${CMAKE_CURRENT_LIST_DIR}/preset-build-folder.cmake)
set(zoo_other_tests ${CMAKE_BINARY_DIR}/other-builds-tests.cmake)
file(WRITE ${zoo_other_tests} "# The tests of the other builds (ZOO_WITH_BUILDS).\n")
foreach(preset IN LISTS ZOO_WITH_BUILDS)
  zoo_preset_build_folder(${preset} binary_dir)
  ExternalProject_Add(
    build-${preset}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${binary_dir}
    CONFIGURE_COMMAND ${CMAKE_COMMAND} --preset ${preset} -S ${PROJECT_SOURCE_DIR}
    INSTALL_COMMAND ""
    # The build's own rules know what changed; it is asked every time.
    BUILD_ALWAYS ON)
  file(APPEND ${zoo_other_tests} "subdirs(\"${binary_dir}\")\n")
endforeach()
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES ${zoo_other_tests})
