# The content cache of the player cases, included by RunPlayerCase.cmake and
# BuildContent.cmake: norva_content(CONTENT_TOOL, CONTENT_ARGS, BUNDLE[, FIXTURE])
# builds the bundle, or copies it from the cache.
#
# Many cases build the same sources (the game's above all): a bundle is
# built once per content and tool and copied for every later case, whichever
# folder the case's bundle is in. The key is the tool and every source file's
# content (a bundle does not depend on where its sources lie), so an edited
# source or a rebuilt tool makes a new bundle; a case that adds a fixture of
# its own, or passes more than --out and source folders, builds as before.
#
# The tool is known by the identity its build writes beside it
# (content_tool_identity.py: its bytes and its engine libraries'), and the
# cache then sits in the user's cache folder, where a fresh clone of the same
# sources finds it as its compiles find the compiler cache. Without a current identity (no Python at build time, or a
# library rebuilt since) the cache sits beside the tool and the tool counts by
# its size and time (hashing its few hundred megabytes would cost a third of
# a second a case).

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
  if(tool_identity)
    set(key_text "${tool_identity}")
  else()
    file(SIZE "${CONTENT_TOOL}" tool_size)
    file(TIMESTAMP "${CONTENT_TOOL}" tool_time "%Y-%m-%dT%H:%M:%S.%f" UTC)
    set(key_text "${CONTENT_TOOL};${tool_size};${tool_time}")
  endif()
  foreach(source IN LISTS sources)
    if(NOT IS_DIRECTORY "${source}")
      set(${out_key} "" PARENT_SCOPE)
      return()
    endif()
    # A linked folder (the course's shaders) counts by the files it leads to.
    file(GLOB_RECURSE files FOLLOW_SYMLINKS LIST_DIRECTORIES false RELATIVE "${source}" "${source}/*")
    list(SORT files)
    string(APPEND key_text "|source")
    foreach(file IN LISTS files)
      file(SHA1 "${source}/${file}" file_hash)
      string(APPEND key_text ";${file}=${file_hash}")
    endforeach()
  endforeach()
  string(SHA1 key "${key_text}")
  set(${out_key} "${key}" PARENT_SCOPE)
endfunction()

# Sets tool_identity and cache_root from the identity file beside the tool,
# when every file it was read from is as it was then.
macro(content_tool_identity)
  set(tool_identity "")
  get_filename_component(cache_root "${CONTENT_TOOL}" DIRECTORY)
  set(cache_root "${cache_root}/content-cache")
  if(EXISTS "${CONTENT_TOOL}.identity")
    file(STRINGS "${CONTENT_TOOL}.identity" identity_lines)
    list(POP_FRONT identity_lines identity identity_root)
    set(identity_current TRUE)
    foreach(stamp IN LISTS identity_lines)
      string(REPLACE "|" ";" stamp "${stamp}")
      list(POP_FRONT stamp stamp_path stamp_size stamp_time)
      if(NOT EXISTS "${stamp_path}")
        set(identity_current FALSE)
        break()
      endif()
      file(SIZE "${stamp_path}" now_size)
      file(TIMESTAMP "${stamp_path}" now_time "%s" UTC)
      if(NOT now_size EQUAL stamp_size OR NOT now_time EQUAL stamp_time)
        set(identity_current FALSE)
        break()
      endif()
    endforeach()
    if(identity_current AND identity AND identity_root)
      set(tool_identity "${identity}")
      set(cache_root "${identity_root}/${identity}")
    endif()
  endif()
endmacro()

function(norva_content)
  content_tool_identity()
  content_cache_key(cache_key)
  if(NOT cache_key)
    build_content()
    return()
  endif()
  set(cache "${cache_root}/${cache_key}")
  file(MAKE_DIRECTORY "${cache_root}")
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
