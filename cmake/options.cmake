# Compiler settings and output folders that hold for the whole tree.

option(SANITIZE "Build with AddressSanitizer and UBSan; any report is fatal" OFF)
option(PREEMPT "Let the stand-in switch tasks at every function entry of module code, not only at platform calls" OFF)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_SKIP_BUILD_RPATH ON)

# The stand-in's loader finds the modules in ../lib, seen from the program.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)

# With paths relative to the root, several checkouts share one cache.
find_program(CCACHE ccache)
if(CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE})
endif()

# A 32-bit program cannot list the directories of a 64-bit host without wide offsets.
add_compile_definitions(_FILE_OFFSET_BITS=64)
add_compile_options(-g1)

if(SANITIZE OR PREEMPT)
    set(OPTIMISE -O1)
else()
    set(OPTIMISE -O2)
endif()
if(SANITIZE)
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
    add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# Module code calls the stand-in's hook at each of its function entries, also at those of functions inlined into
# others; -O1 keeps small functions apart, so that an entry lies between two pieces of work, not inside one. The
# standard library's own functions count as work of their callers.
set(MODULE_INSTRUMENTATION)
set(MODULE_HOOKS)
if(PREEMPT)
    set(MODULE_INSTRUMENTATION -finstrument-functions -finstrument-functions-exclude-file-list=/include/c++/,/usr/include/)
    set(MODULE_HOOKS __cyg_profile_func_enter __cyg_profile_func_exit)
endif()

# Designated initialisers leave fields out on purpose, and GCC 12 sees overlaps in std::string that are not there.
set(WARNINGS -Wall -Wextra -Wshadow=local -Wvla -Werror -Wno-missing-field-initializers -Wno-restrict)

# build/<preset>/run starts a program of this build under its emulator.
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/run CONTENT "#!/bin/sh\nexec ${emulator} \"$@\"\n"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
