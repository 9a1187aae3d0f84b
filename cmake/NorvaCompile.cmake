# Compiler flags shared by every target of the project.

add_compile_options(-Wall -Wextra -fno-strict-aliasing)
if(NORVA_WERROR)
  add_compile_options(-Werror)
endif()
# GCC 12's optimiser reports overlaps and overruns inside the standard string
# code that cannot happen (its own known faults, in strings joined with
# operator+), and "clobbered" for arguments that are never
# written after the image decoders' setjmp. They come only from optimised
# builds (scripts/play's, the benchmarks'), where they buried the build's output
# under false alarms; the Debug builds that CI checks with -Werror cannot produce
# them, so nothing they could find is lost there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-Wno-restrict;-Wno-array-bounds;-Wno-stringop-overflow;-Wno-stringop-overread;-Wno-clobbered>")
endif()

# 128-bit compare-exchange for the lock-free stack, queue and job lists.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  add_compile_options(-mcx16)
endif()

include(CheckLinkerFlag)

# Every test, fuzz replay and benchmark links the whole engine with its debug
# information: LLVM's linker does that in under half the GNU one's time.
check_linker_flag(CXX "-fuse-ld=lld" NORVA_LINKER_LLD)
if(NORVA_LINKER_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# With static libraries each of the ~90 executables of a test build (tests,
# tools, fuzz targets) links the whole engine again. As shared libraries the
# runtime and the platform libraries below it link once. The managed layer's
# images (and the libraries that link them whole: the shell, the content
# builder) stay static, linked whole into each program: the order their
# classes register in, a test's own classes before the engine image's,
# follows the program's link order, as in the play build.
if(NORVA_SHARED_LIBS)
  set(NORVA_LIBRARY_TYPE SHARED)
  # Programs find the libraries relative to themselves, so a build's programs
  # are the same bytes in whichever folder it lies (the test cases' content
  # cache knows the builder by its bytes).
  set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
else()
  set(NORVA_LIBRARY_TYPE STATIC)
endif()

# Compressed, a checkout's build takes a third of the disk.
check_linker_flag(CXX "-Wl,--compress-debug-sections=zlib" NORVA_LINKER_COMPRESSES_DEBUG)
if(NORVA_LINKER_COMPRESSES_DEBUG)
  add_link_options("$<$<CONFIG:Debug,RelWithDebInfo>:-Wl,--compress-debug-sections=zlib>")
endif()

# Batches of a target's sources share one compile: the headers are parsed
# once per batch instead of once per file. A source that cannot share a
# translation unit sets SKIP_UNITY_BUILD_INCLUSION and says why. Any two
# sources of a target may share a batch, so the names a source keeps to
# itself (an anonymous namespace's) differ from those of the target's other
# sources. Batches of 32 rather than 12 parse the same headers and emit the
# same inline functions fewer times; an edit recompiles a larger batch.
if(NORVA_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 32)
  # GCC warns of a class using a type of an anonymous namespace whenever the
  # class sits in an included file, as every source of a batch does.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>")
  endif()
endif()

# A unity batch includes its sources by absolute path, so __FILE__ would
# name the checkout's folder and a clone in another folder would miss the
# compiler cache for every batch; named from the source root, the
# preprocessed text is the same wherever the clone sits.
add_compile_options("-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=")

# Line tables are a fraction of full debug information, which is most of what
# a debug build compiles, writes and links. Managed stack traces read the
# qualified names of inlined functions from them, which clang writes there
# only with the profiling extras.
if(NORVA_DEBUG_INFO STREQUAL "lines")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options("$<$<CONFIG:Debug,RelWithDebInfo>:-gline-tables-only;-fdebug-info-for-profiling>")
  else()
    add_compile_options("$<$<CONFIG:Debug,RelWithDebInfo>:-g1>")
  endif()
elseif(NORVA_DEBUG_INFO STREQUAL "none")
  # A build that only proves its sources compile (CI's GCC stage) writes none.
  add_compile_options("$<$<CONFIG:Debug,RelWithDebInfo>:-g0>")
elseif(NOT NORVA_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "NORVA_DEBUG_INFO is full, lines or none, not '${NORVA_DEBUG_INFO}'.")
endif()

# A managed stack trace is read from the native frames; a call in tail
# position would replace its caller's frame (optimised builds do that), and a
# script's message, logged as its method's last call, would lose that method
# and every caller from its trace.
add_compile_options(-fno-optimize-sibling-calls)

if(NORVA_VALIDATE)
  add_compile_definitions(NORVA_VALIDATE=1)
endif()

if(NORVA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Relative to the build folder, where every compile runs: the compiler
    # cache keys on the option's text, and a clone elsewhere gives the same.
    file(RELATIVE_PATH _norva_ignorelist "${CMAKE_BINARY_DIR}" "${CMAKE_SOURCE_DIR}/cmake/sanitizer-ignorelist.txt")
    add_compile_options(-fsanitize-ignorelist=${_norva_ignorelist})
    # GCC names an address-sanitized compile this way and the code asks for
    # it; this clang does not.
    add_compile_definitions(__SANITIZE_ADDRESS__=1)
  endif()
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(NORVA_SANITIZER_BUILD=1)
  # Position-independent executables carry a dynamic relocation for every
  # pointer the sanitizers' metadata holds: a third of each test executable,
  # written at link and applied at every start.
  add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>")
endif()

if(NORVA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  add_compile_definitions(NORVA_SANITIZER_BUILD=1)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_definitions(__SANITIZE_THREAD__=1)
  endif()
endif()

# A fuzz build gives all code libFuzzer's coverage instrumentation; only the
# fuzz targets link the fuzzer itself. Findings are memory and undefined
# behaviour faults as much as crashes, so the sanitizers are required.
if(NORVA_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "NORVA_BUILD_FUZZ needs clang (libFuzzer): configure with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, or use scripts/fuzz.")
  endif()
  if(NOT NORVA_SANITIZE)
    message(FATAL_ERROR "NORVA_BUILD_FUZZ needs -DNORVA_SANITIZE=ON.")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  # This clang copies a function's type-check prologue (-fsanitize=function)
  # into the resume and destroy parts it splits a coroutine into, still
  # measured from the original function; the coverage instrumentation puts
  # each function in a section of its own, where that distance cannot be
  # written, so every coroutine stops the compile. The test build keeps the
  # check and replays every corpus with it.
  add_compile_options(-fno-sanitize=function)
endif()

if(NORVA_REPLACE_GLOBAL_NEW)
  add_compile_definitions(NORVA_REPLACE_GLOBAL_NEW=1)
endif()

find_package(Threads REQUIRED)

# Every executable links this so the global new/delete replacement (an object
# library, which the linker can't drop) is present exactly when it is enabled.
function(norva_link_executable target)
  target_link_libraries(${target} PRIVATE norva_runtime)
  if(NORVA_REPLACE_GLOBAL_NEW)
    target_link_libraries(${target} PRIVATE norva_newdelete)
  endif()
  if(NORVA_SANITIZE AND NORVA_SHARED_LIBS)
    target_link_libraries(${target} PRIVATE norva_shared_sanitizer_options)
  endif()
endfunction()

# Headers parsed once per target instead of once per source: the standard
# library's and, for tests, the test framework's (the largest part of a test
# source's compile). Only headers that seldom change belong here, so an edit
# to the engine never rebuilds a target's every source through them.
set(NORVA_PCH_STANDARD_HEADERS
  <algorithm> <array> <atomic> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <functional>
  <limits> <map> <memory> <mutex> <string> <string_view> <unordered_map> <utility> <vector>)

# ccache can reuse a precompiled header's users only if the header carries
# no time stamp (clang) and the preprocessed text names it (GCC).
if(NORVA_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>")
elseif(NORVA_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess>")
endif()

function(norva_precompile_headers target)
  if(NORVA_PCH)
    target_precompile_headers(${target} PRIVATE ${NORVA_PCH_STANDARD_HEADERS} ${ARGN})
    set_property(TARGET ${target} PROPERTY NORVA_PCH_EXTRA_HEADERS ${ARGN})
  endif()
endfunction()

# A target compiled like donor shares donor's precompiled headers under
# clang, which accepts them where only unrelated defines differ; GCC refuses
# them there, so under GCC the target precompiles the same headers itself.
function(norva_reuse_precompiled_headers target donor)
  if(NORVA_PCH)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      target_precompile_headers(${target} REUSE_FROM ${donor})
    else()
      get_property(extra TARGET ${donor} PROPERTY NORVA_PCH_EXTRA_HEADERS)
      norva_precompile_headers(${target} ${extra})
    endif()
  endif()
endfunction()
