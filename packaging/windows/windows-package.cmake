# The Windows packages of zoo.exe, made in the build folder:
#
#   zoo_zip        zoo-register-VERSION-windows-x64.zip, a folder
#                  zoo-register-VERSION/ to unpack and run as it is
#   zoo_installer  zoo-register-VERSION-setup-x64.exe (needs makensis, NSIS 3)
#
#   include(packaging/windows/windows-package.cmake)   # on Windows, after the zoo target
#
# Both hold zoo.exe, LICENSE.txt and readme-ru.txt. The texts get CR LF line
# ends, and the read-me keeps its byte order mark, so that Notepad on any
# Windows shows them right. The read-me has a plain ASCII name: Explorer
# unpacks zip entry names in the OEM code page on older Windows, and a
# Cyrillic name would arrive garbled.

set(zoo_package_name zoo-register-${PROJECT_VERSION})
set(zoo_package_dir ${CMAKE_BINARY_DIR}/packaging/windows)
set(zoo_license_txt ${zoo_package_dir}/LICENSE.txt)
set(zoo_readme_txt ${zoo_package_dir}/readme-ru.txt)
# configure_file also turns any line end into CR LF, and runs again when the
# source changes.
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${zoo_license_txt} @ONLY NEWLINE_STYLE CRLF)
configure_file(${CMAKE_CURRENT_LIST_DIR}/readme-ru.txt ${zoo_readme_txt} @ONLY
               NEWLINE_STYLE CRLF)

# The zip is built from a fresh folder each time, so that it never carries a
# file left over from an earlier build.
set(zoo_zip ${CMAKE_BINARY_DIR}/${zoo_package_name}-windows-x64.zip)
set(zoo_zip_root ${zoo_package_dir}/zip)
add_custom_command(
  OUTPUT ${zoo_zip}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${zoo_zip_root} ${zoo_zip}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zoo_zip_root}/${zoo_package_name}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:zoo> ${zoo_license_txt} ${zoo_readme_txt}
          ${zoo_zip_root}/${zoo_package_name}
  COMMAND ${CMAKE_COMMAND} -E chdir ${zoo_zip_root} ${CMAKE_COMMAND} -E tar cf ${zoo_zip}
          --format=zip ${zoo_package_name}
  DEPENDS zoo $<TARGET_FILE:zoo> ${zoo_license_txt} ${zoo_readme_txt}
  COMMENT "Packing ${zoo_package_name}-windows-x64.zip"
  VERBATIM)
add_custom_target(zoo_zip DEPENDS ${zoo_zip})

find_program(ZOO_MAKENSIS makensis DOC "NSIS 3 compiler, for the zoo_installer target")
if(NOT ZOO_MAKENSIS)
  message(STATUS "makensis not found: no zoo_installer target (Debian package nsis)")
  return()
endif()
set(zoo_installer ${CMAKE_BINARY_DIR}/${zoo_package_name}-setup-x64.exe)
set(zoo_nsi ${CMAKE_CURRENT_LIST_DIR}/zoo.nsi)
add_custom_command(
  OUTPUT ${zoo_installer}
  COMMAND ${ZOO_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DZOO_EXE=$<TARGET_FILE:zoo>
          -DLICENSE_FILE=${zoo_license_txt} -DREADME_FILE=${zoo_readme_txt}
          -DOUTFILE=${zoo_installer} ${zoo_nsi}
  DEPENDS zoo $<TARGET_FILE:zoo> ${zoo_license_txt} ${zoo_readme_txt} ${zoo_nsi}
          ${CMAKE_CURRENT_LIST_DIR}/zoo.ico
  COMMENT "Building ${zoo_package_name}-setup-x64.exe"
  VERBATIM)
add_custom_target(zoo_installer DEPENDS ${zoo_installer})
