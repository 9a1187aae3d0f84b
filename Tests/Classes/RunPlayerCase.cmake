# One end-to-end run of norva-player on a bundle:
#   cmake -DPLAYER=... -DBUNDLE=... [-DFIXTURE=... -DKIND=...] [-DCONTENT_TOOL=... -DCONTENT_DIR=...]
#         -DEXPECT_EXIT=0|nonzero|any -DEXPECT=regex;... [-DEXPECT_ONCE=text;...] [-DARGS=...] [-DRELATIVE=1]
#         [-DDATA_FILES=name;...] [-DPLAYER_TIMEOUT=seconds] -P RunPlayerCase.cmake
# RELATIVE=1 names the bundle relative to the player's working folder.
# DATA_FILES: the exact contents of the bundle's Data folder before the run.
# PLAYER_TIMEOUT (default 120): a run that takes longer fails.
# A bundle the build cannot make yet prints NORVA_SKIP and the test is skipped.
file(REMOVE_RECURSE "${BUNDLE}")
get_filename_component(bundle_parent "${BUNDLE}" DIRECTORY)
file(MAKE_DIRECTORY "${bundle_parent}")

if(FIXTURE)
  execute_process(COMMAND "${FIXTURE}" "${KIND}" "${BUNDLE}" RESULT_VARIABLE made OUTPUT_VARIABLE made_out ERROR_VARIABLE made_err)
  if(made EQUAL 77)
    message("${made_out}")
    return()
  elseif(NOT made EQUAL 0)
    message(FATAL_ERROR "fixture ${KIND} failed (${made}): ${made_out}${made_err}")
  endif()
endif()

if(CONTENT_TOOL)
  execute_process(COMMAND "${CONTENT_TOOL}" ${CONTENT_ARGS} RESULT_VARIABLE made OUTPUT_VARIABLE made_out ERROR_VARIABLE made_err)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "norva-content failed (${made}): ${made_out}${made_err}")
  endif()
endif()

if(DATA_FILES)
  file(GLOB data_files RELATIVE "${BUNDLE}/Data" "${BUNDLE}/Data/*")
  list(SORT data_files)
  set(expected_files ${DATA_FILES})
  list(SORT expected_files)
  if(NOT data_files STREQUAL expected_files)
    message(FATAL_ERROR "Data holds ${data_files}, expected ${expected_files}")
  endif()
endif()
if(NOT PLAYER_TIMEOUT)
  set(PLAYER_TIMEOUT 120)
endif()

separate_arguments(player_args UNIX_COMMAND "${ARGS}")
set(bundle_arg "${BUNDLE}")
set(work_dir "${bundle_parent}")
if(RELATIVE)
  get_filename_component(bundle_arg "${BUNDLE}" NAME)
endif()
execute_process(COMMAND "${PLAYER}" --bundle "${bundle_arg}" --headless ${player_args}
                WORKING_DIRECTORY "${work_dir}"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${PLAYER_TIMEOUT})
set(all "${out}${err}")
message("${all}")

if(NOT result MATCHES "^[0-9]+$")
  message(FATAL_ERROR "norva-player did not exit normally: ${result}")
endif()
if(all MATCHES "AddressSanitizer|LeakSanitizer|runtime error:|Segmentation fault")
  message(FATAL_ERROR "norva-player crashed or misbehaved")
endif()
if(EXPECT_EXIT STREQUAL "any")
elseif(EXPECT_EXIT STREQUAL "nonzero")
  if(result EQUAL 0)
    message(FATAL_ERROR "norva-player exited 0, expected a failure")
  endif()
elseif(NOT result EQUAL EXPECT_EXIT)
  message(FATAL_ERROR "norva-player exited ${result}, expected ${EXPECT_EXIT}")
endif()

foreach(pattern IN LISTS EXPECT)
  if(NOT all MATCHES "${pattern}")
    message(FATAL_ERROR "output lacks: ${pattern}")
  endif()
endforeach()
foreach(text IN LISTS EXPECT_ONCE)
  string(REPLACE "${text}" "" without "${all}")
  string(LENGTH "${all}" all_length)
  string(LENGTH "${without}" without_length)
  string(LENGTH "${text}" text_length)
  math(EXPR count "(${all_length} - ${without_length}) / ${text_length}")
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "\"${text}\" printed ${count} times, expected once")
  endif()
endforeach()
