# Runs norva-content alone and checks what it says:
#   cmake -DCONTENT_TOOL=... -DCONTENT_ARGS=--out;dir;sources... [-DEXPECT_ONCE=text;...] [-DREJECT=regex;...] -P RunContentCase.cmake
# The tool must exit 0; every EXPECT_ONCE text is printed exactly once and no
# REJECT pattern matches its output.
execute_process(COMMAND "${CONTENT_TOOL}" ${CONTENT_ARGS} RESULT_VARIABLE made OUTPUT_VARIABLE made_out ERROR_VARIABLE made_err)
set(all "${made_out}${made_err}")
if(NOT made EQUAL 0)
  message(FATAL_ERROR "norva-content failed (${made}): ${all}")
endif()
foreach(text IN LISTS EXPECT_ONCE)
  string(REPLACE "${text}" "" without "${all}")
  string(LENGTH "${all}" all_length)
  string(LENGTH "${without}" without_length)
  string(LENGTH "${text}" text_length)
  math(EXPR count "(${all_length} - ${without_length}) / ${text_length}")
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "\"${text}\" printed ${count} times, expected once: ${all}")
  endif()
endforeach()
foreach(pattern IN LISTS REJECT)
  if(all MATCHES "${pattern}")
    message(FATAL_ERROR "output has: ${pattern}: ${all}")
  endif()
endforeach()
