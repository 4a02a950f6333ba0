# Script: turns the functions declared in HEADER_DIR into two linker inputs.
#   IMPORTS  options that let a module leave exactly these functions undefined
#   EXPORTS  the list that makes a program offer them to the modules it loads
# HOOKS names, with commas between, further functions that the stand-in offers to the modules of this build only: those that instrumented
# code calls.

file(GLOB headers ${HEADER_DIR}/*.h)
set(names)
foreach(header IN LISTS headers)
    file(READ ${header} text)
    # A declaration starts in the first column and has its name right before a parenthesis.
    string(REGEX MATCHALL "\n[A-Za-z_][^\n;={/]*[ *][A-Za-z_][A-Za-z0-9_]*\\(" declarations "${text}")
    list(TRANSFORM declarations REPLACE "^.*[ *]([A-Za-z0-9_]+)\\($" "\\1")
    list(APPEND names ${declarations})
endforeach()
list(REMOVE_DUPLICATES names)
string(REPLACE "," ";" hooks "${HOOKS}")
list(APPEND names ${hooks})

list(JOIN names "\n--ignore-unresolved-symbol=" imports)
list(APPEND names __asan_default_options __ubsan_default_options)
list(JOIN names ";\n" exports)
file(CONFIGURE OUTPUT ${IMPORTS} CONTENT "--ignore-unresolved-symbol=${imports}\n")
file(CONFIGURE OUTPUT ${EXPORTS} CONTENT "{\n${exports};\n};\n")
