# Writes a fresh set of seeds with make_fuzz_seeds and replays every target
# over its own, so the generator keeps working and every target gets seeds.
# -DGENERATOR=... -DCONTENT=... -DOUT=... -DREPLAYS="target=replay|..."
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${GENERATOR}" "${OUT}" "${CONTENT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "make_fuzz_seeds failed: ${result}")
endif()
string(REPLACE "|" ";" REPLAYS "${REPLAYS}")
foreach(entry IN LISTS REPLAYS)
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 target)
  list(GET parts 1 replay)
  execute_process(COMMAND "${replay}" "${OUT}/${target}" RESULT_VARIABLE result ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${target} over fresh seeds failed (${result}):\n${output}")
  endif()
endforeach()
