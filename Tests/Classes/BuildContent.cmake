# norva-content for a case that runs the player by itself (a script, or a
# fixture that only makes the bundle), through the player cases' content
# cache:
#   cmake -DCONTENT_TOOL=... "-DCONTENT_ARGS=--out;BUNDLE;SOURCE;..." -P BuildContent.cmake
list(GET CONTENT_ARGS 0 out_flag)
if(NOT out_flag STREQUAL "--out")
  message(FATAL_ERROR "BuildContent.cmake: CONTENT_ARGS must start with --out and the bundle folder")
endif()
list(GET CONTENT_ARGS 1 BUNDLE)
file(REMOVE_RECURSE "${BUNDLE}")
include("${CMAKE_CURRENT_LIST_DIR}/ContentCache.cmake")
norva_content()
