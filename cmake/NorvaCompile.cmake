# Compiler flags shared by every target of the project.

add_compile_options(-Wall -Wextra -fno-strict-aliasing)
if(NORVA_WERROR)
  add_compile_options(-Werror)
  # GCC 12's optimiser reports overlaps and overruns inside the standard
  # string code that cannot happen (its own known faults), and "clobbered"
  # for arguments that are never written after the image decoders' setjmp;
  # in optimised builds these stay warnings, so those build with -Werror too.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-Wno-error=restrict;-Wno-error=array-bounds;-Wno-error=stringop-overflow;-Wno-error=stringop-overread;-Wno-error=clobbered>")
  endif()
endif()

# 128-bit compare-exchange for the lock-free stack, queue and job lists.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  add_compile_options(-mcx16)
endif()

# Every test, fuzz replay and benchmark links the whole engine with its debug
# information; compressed, a checkout's build takes a third of the disk.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,--compress-debug-sections=zlib" NORVA_LINKER_COMPRESSES_DEBUG)
if(NORVA_LINKER_COMPRESSES_DEBUG)
  add_link_options("$<$<CONFIG:Debug,RelWithDebInfo>:-Wl,--compress-debug-sections=zlib>")
endif()

if(NORVA_VALIDATE)
  add_compile_definitions(NORVA_VALIDATE=1)
endif()

if(NORVA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(NORVA_SANITIZER_BUILD=1)
endif()

if(NORVA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  add_compile_definitions(NORVA_SANITIZER_BUILD=1)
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
  add_compile_options(-fsanitize=fuzzer-no-link
    -fsanitize-ignorelist=${CMAKE_SOURCE_DIR}/fuzz/sanitizer-ignorelist.txt)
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
endfunction()
