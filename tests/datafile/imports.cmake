# Fails unless the Windows program EXE imports one of the functions in
# FUNCTIONS (separated by commas), as its import table printed by OBJDUMP says.
#
#   cmake -DOBJDUMP=... -DEXE=... -DFUNCTIONS=ReplaceFileW,MoveFileExW -P imports.cmake
string(REPLACE "," ";" FUNCTIONS "${FUNCTIONS}")
execute_process(COMMAND "${OBJDUMP}" -p "${EXE}" OUTPUT_VARIABLE headers
                ERROR_VARIABLE error RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} cannot read ${EXE}: ${error}")
endif()
foreach(function IN LISTS FUNCTIONS)
  # An import table line: hint, then the name alone up to the line end.
  if(headers MATCHES "[ \t]${function}[\r\n]")
    message(STATUS "${EXE} imports ${function}")
    return()
  endif()
endforeach()
string(REPLACE ";" " nor " wanted "${FUNCTIONS}")
message(FATAL_ERROR "${EXE} imports neither ${wanted}")
