# The content cache of the player cases, included by RunPlayerCase.cmake and
# BuildContent.cmake: norva_content(CONTENT_TOOL, CONTENT_ARGS, BUNDLE[, FIXTURE])
# builds the bundle, or copies it from the cache.
#
# Many cases build the same sources (the game's above all): a bundle is
# built once per content and tool and copied for every later case, whichever
# folder the case's bundle is in (the cache sits beside the tool). The key
# is the tool's build (its size and time: hashing its few hundred megabytes
# cost a third of a second a case) and every source file's content, so an
# edited source or a rebuilt tool makes a new bundle; a case that adds a
# fixture of its own, or passes more than --out and source folders, builds
# as before.

function(build_content)
  execute_process(COMMAND "${CONTENT_TOOL}" ${CONTENT_ARGS} RESULT_VARIABLE made OUTPUT_VARIABLE made_out ERROR_VARIABLE made_err)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "norva-content failed (${made}): ${made_out}${made_err}")
  endif()
endfunction()

function(content_cache_key out_key)
  set(sources ${CONTENT_ARGS})
  list(FIND sources "--out" out_at)
  if(NOT out_at EQUAL 0 OR FIXTURE)
    set(${out_key} "" PARENT_SCOPE)
    return()
  endif()
  list(REMOVE_AT sources 0 1)
  file(SIZE "${CONTENT_TOOL}" tool_size)
  file(TIMESTAMP "${CONTENT_TOOL}" tool_time "%Y-%m-%dT%H:%M:%S.%f" UTC)
  set(key_text "${CONTENT_TOOL};${tool_size};${tool_time}")
  foreach(source IN LISTS sources)
    if(NOT IS_DIRECTORY "${source}")
      set(${out_key} "" PARENT_SCOPE)
      return()
    endif()
    # A linked folder (the course's shaders) counts by the files it leads to.
    file(GLOB_RECURSE files FOLLOW_SYMLINKS LIST_DIRECTORIES false RELATIVE "${source}" "${source}/*")
    list(SORT files)
    string(APPEND key_text "|${source}")
    foreach(file IN LISTS files)
      file(SHA1 "${source}/${file}" file_hash)
      string(APPEND key_text ";${file}=${file_hash}")
    endforeach()
  endforeach()
  string(SHA1 key "${key_text}")
  set(${out_key} "${key}" PARENT_SCOPE)
endfunction()

function(norva_content)
  content_cache_key(cache_key)
  if(NOT cache_key)
    build_content()
    return()
  endif()
  get_filename_component(tool_folder "${CONTENT_TOOL}" DIRECTORY)
  set(cache "${tool_folder}/content-cache/${cache_key}")
  file(MAKE_DIRECTORY "${tool_folder}/content-cache")
  # One case builds while the others with the same key wait for it.
  file(LOCK "${cache}.lock" GUARD FUNCTION TIMEOUT 900 RESULT_VARIABLE locked)
  if(NOT locked EQUAL 0)
    message(FATAL_ERROR "the content cache ${cache} stayed locked: ${locked}")
  endif()
  if(EXISTS "${cache}/.complete")
    file(COPY "${cache}/" DESTINATION "${BUNDLE}" PATTERN ".complete" EXCLUDE)
  else()
    build_content()
    file(REMOVE_RECURSE "${cache}")
    file(COPY "${BUNDLE}/" DESTINATION "${cache}")
    file(WRITE "${cache}/.complete" "")
  endif()
  file(LOCK "${cache}.lock" RELEASE)
endfunction()
