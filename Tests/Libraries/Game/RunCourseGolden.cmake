# Runs norva-player twice on a course bundle and checks that both runs place
# the same pieces (kind, scale, elements) as the golden file lists:
#   cmake -DPLAYER=... -DCONTENT_TOOL=... -DCONTENT_ARGS=... -DBUNDLE=... -DARGS=... -DGOLDEN=file -P RunCourseGolden.cmake
# The pieces of the last run are written beside the bundle (BUNDLE-course.txt),
# so a reviewed change of the course can replace the golden file with them.
file(REMOVE_RECURSE "${BUNDLE}")
execute_process(COMMAND "${CONTENT_TOOL}" ${CONTENT_ARGS} RESULT_VARIABLE made OUTPUT_VARIABLE made_out ERROR_VARIABLE made_err)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "norva-content failed (${made}): ${made_out}${made_err}")
endif()
separate_arguments(player_args UNIX_COMMAND "${ARGS}")
set(runs)
foreach(run first second)
  execute_process(COMMAND "${PLAYER}" --bundle "${BUNDLE}" --headless ${player_args}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 300)
  set(all "${out}${err}")
  if(NOT result EQUAL 0 OR all MATCHES "AddressSanitizer|LeakSanitizer|runtime error:|[Ee]xception")
    message(FATAL_ERROR "norva-player's ${run} run failed (${result}):\n${all}")
  endif()
  string(REGEX MATCHALL "Course piece [0-9]+[:][^\n]*" pieces "${all}")
  string(REPLACE ";" "\n" pieces "${pieces}")
  list(APPEND runs "${pieces}")
  set(${run} "${pieces}\n")
endforeach()
file(WRITE "${BUNDLE}-course.txt" "${second}")
if(NOT first STREQUAL second)
  message(FATAL_ERROR "Two runs of one seed placed different courses:\n${first}\n---\n${second}")
endif()
file(READ "${GOLDEN}" golden)
if(NOT golden STREQUAL first)
  message(FATAL_ERROR "The course differs from ${GOLDEN} (this run's pieces are in ${BUNDLE}-course.txt):\n${first}")
endif()
