# One short run of a fuzz target, as a test:
#
#   cmake -DTARGET=path/to/datafile_fuzz -DSEEDS=fuzz/corpus -DWORK=dir -P fuzz-run.cmake
#
# New inputs go to a scratch corpus in WORK, made afresh for each run, so the
# seed corpus in the repository stays as it is. The seeds reach the read
# bound (a full register, thousands of records, a file of 1 MiB), and inputs
# may be as large: -max_len keeps them whole. Anything the run finds fails
# the test, and the input that found it is kept in WORK.
get_filename_component(name ${TARGET} NAME)
set(scratch ${WORK}/${name}-corpus)
file(REMOVE_RECURSE ${scratch})
file(MAKE_DIRECTORY ${scratch})
set(log ${WORK}/${name}.log)
execute_process(
  COMMAND ${TARGET} -max_total_time=20 -max_len=1048576 -rss_limit_mb=512 -print_final_stats=1
          -artifact_prefix=${WORK}/ ${scratch} ${SEEDS}
  OUTPUT_FILE ${log} ERROR_FILE ${log} RESULT_VARIABLE status)
file(REMOVE_RECURSE ${scratch})
file(STRINGS ${log} lines)
if(NOT status EQUAL 0)
  list(LENGTH lines count)
  math(EXPR first "${count} - 60")
  if(first LESS 0)
    set(first 0)
  endif()
  list(SUBLIST lines ${first} -1 tail)
  list(JOIN tail "\n" tail)
  message("${tail}")
  message(FATAL_ERROR "The fuzz run of ${name} found a problem; the input is in ${WORK}/")
endif()
foreach(line IN LISTS lines)
  if(line MATCHES "^(Done|stat::number_of_executed_units|stat::new_units_added)")
    message("${line}")
  endif()
endforeach()
