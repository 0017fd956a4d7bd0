# Where a configure preset builds: its "binaryDir" in CMakePresets.json, the
# one place that says so, found through the presets it inherits from. The
# scripts and the other builds a build makes (cmake/other-builds.cmake) ask
# here instead of spelling the folder out again.
#
#   cmake -DPRESET=release -P cmake/preset-build-folder.cmake    # prints the folder
#   include(cmake/preset-build-folder.cmake)                      # zoo_preset_build_folder()

# The checkout this file belongs to.
get_filename_component(zoo_presets_source_dir ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)

# The binaryDir that PRESET has or inherits, unexpanded, in OUT; empty when
# none. Earlier presets in an "inherits" list win, as in CMake's own rules.
function(zoo_preset_binary_dir json preset out)
  set(${out} "" PARENT_SCOPE)
  string(JSON count LENGTH "${json}" configurePresets)
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    string(JSON name GET "${json}" configurePresets ${index} name)
    if(NOT name STREQUAL preset)
      continue()
    endif()
    string(JSON dir ERROR_VARIABLE missing GET "${json}" configurePresets ${index} binaryDir)
    if(NOT missing)
      set(${out} "${dir}" PARENT_SCOPE)
      return()
    endif()
    string(JSON type ERROR_VARIABLE missing TYPE "${json}" configurePresets ${index} inherits)
    if(missing)
      return()
    endif()
    set(parents "")
    if(type STREQUAL "STRING")
      string(JSON parents GET "${json}" configurePresets ${index} inherits)
    else()
      string(JSON parent_count LENGTH "${json}" configurePresets ${index} inherits)
      math(EXPR last_parent "${parent_count} - 1")
      foreach(parent_index RANGE ${last_parent})
        string(JSON parent GET "${json}" configurePresets ${index} inherits ${parent_index})
        list(APPEND parents ${parent})
      endforeach()
    endif()
    foreach(parent IN LISTS parents)
      zoo_preset_binary_dir("${json}" ${parent} dir)
      if(dir)
        set(${out} "${dir}" PARENT_SCOPE)
        return()
      endif()
    endforeach()
    return()
  endforeach()
  message(FATAL_ERROR "CMakePresets.json has no configure preset \"${preset}\"")
endfunction()

# zoo_preset_build_folder(PRESET OUT): the absolute build folder of PRESET.
function(zoo_preset_build_folder preset out)
  file(READ ${zoo_presets_source_dir}/CMakePresets.json json)
  zoo_preset_binary_dir("${json}" ${preset} dir)
  if(NOT dir)
    message(FATAL_ERROR "The configure preset \"${preset}\" names no binaryDir")
  endif()
  string(REPLACE "\${sourceDir}" "${zoo_presets_source_dir}" dir "${dir}")
  string(REPLACE "\${presetName}" "${preset}" dir "${dir}")
  if(dir MATCHES "\\$")
    message(FATAL_ERROR "The build folder of \"${preset}\" uses a macro this file does not "
                        "expand: ${dir}")
  endif()
  cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY ${zoo_presets_source_dir} NORMALIZE)
  set(${out} ${dir} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT PRESET)
    message(FATAL_ERROR "usage: cmake -DPRESET=NAME -P preset-build-folder.cmake")
  endif()
  zoo_preset_build_folder(${PRESET} folder)
  # On standard output, for the scripts to read; message() writes to stderr.
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${folder}")
endif()
