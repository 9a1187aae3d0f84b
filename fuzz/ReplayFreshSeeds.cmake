# Writes a fresh set of seeds with make_fuzz_seeds and replays every target
# over its own, so the generator keeps working and every target gets seeds.
# -DGENERATOR=... -DCONTENT=... -DOUT=... -DREPLAY=... -DTARGETS="target|..."
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${GENERATOR}" "${OUT}" "${CONTENT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "make_fuzz_seeds failed: ${result}")
endif()
string(REPLACE "|" ";" TARGETS "${TARGETS}")
foreach(target IN LISTS TARGETS)
  execute_process(COMMAND "${REPLAY}" "${target}" "${OUT}/${target}" RESULT_VARIABLE result ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${target} over fresh seeds failed (${result}):\n${output}")
  endif()
endforeach()
