# Fails when the folders of src/ link each other otherwise than the picture
# in CONTRIBUTING.md says ("Dependencies point one way"): a link the picture
# does not show, an arrow no CMakeLists.txt makes, or a folder of src/ that
# the picture leaves out. Every folder of src/ with a CMakeLists.txt is
# covered, new ones too; a folder links another when its target_link_libraries
# name a library that the other folder's add_library makes.
#
#   cmake -DSOURCE_DIR=path/to/checkout -P cmake/check-dependencies.cmake
#
# The picture is a fenced block of lines "FOLDER[, FOLDER...]  →  FOLDER, ..."
# or "... →  nothing".

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=DIR -P check-dependencies.cmake")
endif()

cmake_minimum_required(VERSION 3.25)
set(arrow "→")

# The picture: picture_FOLDER holds what FOLDER points to; picture_folders
# every folder on the left of an arrow.
# One list item a line: the characters that a CMake list treats specially
# are taken out first (the picture has none of them).
file(READ ${SOURCE_DIR}/CONTRIBUTING.md guide)
string(REGEX REPLACE "[][;\\]" " " guide "${guide}")
string(REPLACE "\n" ";" guide "${guide}")
set(state before)
set(picture_folders "")
foreach(line IN LISTS guide)
  if(state STREQUAL "before")
    if(line MATCHES "Dependencies point one way")
      set(state heading)
    endif()
  elseif(state STREQUAL "heading")
    if(line MATCHES "^```")
      set(state inside)
    endif()
  elseif(line MATCHES "^```")
    set(state after)
    break()
  elseif(line MATCHES "^(.*)${arrow}(.*)$")
    string(REPLACE "," ";" from "${CMAKE_MATCH_1}")
    string(REPLACE "," ";" to "${CMAKE_MATCH_2}")
    list(TRANSFORM from STRIP)
    list(TRANSFORM to STRIP)
    list(REMOVE_ITEM to nothing "")
    foreach(folder IN LISTS from)
      list(APPEND picture_folders ${folder})
      list(APPEND picture_${folder} ${to})
    endforeach()
  endif()
endforeach()
if(NOT state STREQUAL "after" OR NOT picture_folders)
  message(FATAL_ERROR "CONTRIBUTING.md has no picture of the dependencies: a fenced block of "
                      "\"FOLDER → FOLDER, ...\" lines after \"Dependencies point one way\"")
endif()

# The folders of src/, and which folder makes each library.
file(GLOB lists RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*/CMakeLists.txt)
set(folders "")
foreach(list_file IN LISTS lists)
  get_filename_component(folder ${list_file} DIRECTORY)
  list(APPEND folders ${folder})
  file(READ ${SOURCE_DIR}/src/${list_file} text_${folder})
  string(REGEX MATCHALL "add_library\\([ \t\r\n]*[A-Za-z0-9_]+" made "${text_${folder}}")
  foreach(library IN LISTS made)
    string(REGEX REPLACE "^add_library\\([ \t\r\n]*" "" library "${library}")
    set(folder_of_${library} ${folder})
  endforeach()
endforeach()

set(problems "")
foreach(folder IN LISTS folders)
  if(NOT folder IN_LIST picture_folders)
    string(APPEND problems "src/${folder} is not in the picture\n")
  endif()
  # What the folder's targets link, as folders of src/.
  set(links "")
  string(REGEX MATCHALL "target_link_libraries\\([^)]*\\)" calls "${text_${folder}}")
  foreach(call IN LISTS calls)
    string(REGEX MATCHALL "[A-Za-z0-9_:]+" words "${call}")
    foreach(word IN LISTS words)
      set(other ${folder_of_${word}})
      if(other AND NOT other STREQUAL folder)
        list(APPEND links ${other})
        set(library_${other} ${word})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES links)
  foreach(other IN LISTS links)
    if(NOT other IN_LIST picture_${folder})
      string(APPEND problems "src/${folder}/CMakeLists.txt links ${library_${other}} (src/${other}), "
                             "but the picture has no ${folder} ${arrow} ${other}\n")
    endif()
  endforeach()
  foreach(other IN LISTS picture_${folder})
    if(NOT other IN_LIST links)
      string(APPEND problems "the picture has ${folder} ${arrow} ${other}, "
                             "but src/${folder}/CMakeLists.txt links nothing of src/${other}\n")
    endif()
  endforeach()
endforeach()
foreach(folder IN LISTS picture_folders)
  if(NOT folder IN_LIST folders)
    string(APPEND problems "the picture shows ${folder}, which is no folder of src/\n")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "The dependency picture in CONTRIBUTING.md and the links in src/ differ:\n"
                      "${problems}")
endif()
message(STATUS "The folders of src/ link each other as CONTRIBUTING.md draws it")
