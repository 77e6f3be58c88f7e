# Flags shared by every target of the project.
#
# Game texts are Shift-JIS byte strings at run time while the sources stay
# readable UTF-8, so the compiler converts narrow literals to CP932.
# clang only knows UTF-8 as an execution charset; the fuzz build (clang)
# therefore keeps UTF-8 literals, which no reader under fuzzing depends on.

add_library(mv_options INTERFACE)
target_compile_options(mv_options INTERFACE
  -Wall -Wextra
  -ffp-contract=off            # keep float results independent of FMA contraction
  -finput-charset=UTF-8)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(mv_options INTERFACE -fexec-charset=CP932)
  target_compile_definitions(mv_options INTERFACE MV_EXEC_CP932=1)
endif()

# lld (installed by setup.sh) links the test programs and the sanitizer and
# fuzz builds in about a third of the processor time of the default linker.
find_program(MV_LLD ld.lld)
if(MV_LLD)
  target_link_options(mv_options INTERFACE -fuse-ld=lld)
endif()

if(MV_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # A unity unit includes each source, so GCC takes a test fixture in an
  # anonymous namespace for one declared in a header and warns about it.
  target_compile_options(mv_options INTERFACE -Wno-subobject-linkage)
endif()

if(MV_SANITIZE)
  target_compile_options(mv_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(mv_options INTERFACE -fsanitize=address,undefined)
endif()

if(MV_FUZZ)
  # FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION: readers may skip checksums.
  target_compile_definitions(mv_options INTERFACE FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION=1)
  target_compile_options(mv_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(mv_options INTERFACE -fsanitize=address,undefined)
endif()

# mv_library(name SOURCES...) : a static library of the project.
function(mv_library name)
  add_library(${name} STATIC ${ARGN})
  target_link_libraries(${name} PUBLIC mv_options)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()
