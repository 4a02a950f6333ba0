# Script: fails unless the shared library FILE exports only names that match ENTRIES, and needs nothing but the
# standard library and the platform's functions (those in the linker option file IMPORTS).
cmake_minimum_required(VERSION 3.25)

function(read_tool result pattern)
    execute_process(COMMAND ${ARGN} ${FILE} OUTPUT_VARIABLE output COMMAND_ERROR_IS_FATAL ANY)
    # A square bracket would join the elements of a list.
    string(REGEX REPLACE "[][]" "" output "${output}")
    string(REGEX MATCHALL "${pattern}" matches "${output}")
    set(${result} ${matches} PARENT_SCOPE)
endfunction()

function(expect_none what names)
    if(names)
        message(SEND_ERROR "${FILE} ${what}: ${names}")
    endif()
endfunction()

read_tool(exported "[^\n]+" ${NM} --dynamic --defined-only --just-symbols)
list(FILTER exported EXCLUDE REGEX "^(${ENTRIES})$")
expect_none("exports more than its entries" "${exported}")

read_tool(libraries "Shared library: [^\n]+" ${READELF} --dynamic)
list(FILTER libraries EXCLUDE REGEX "(libc|libm|libgcc_s|ld-linux)\\.so")
expect_none("needs other libraries" "${libraries}")

# What comes from the standard library carries a version; weak references need not be met.
read_tool(imported " U [^\n]+" ${NM} --dynamic --undefined-only)
list(TRANSFORM imported REPLACE "^ U " "")
list(FILTER imported EXCLUDE REGEX "@(GLIBC|GCC)_")
file(STRINGS ${IMPORTS} platform_functions)
list(TRANSFORM platform_functions REPLACE "^.*=" "")
list(REMOVE_ITEM imported ${platform_functions})
expect_none("needs more than the platform" "${imported}")

read_tool(foreign " (sim|test|testing|motion)::[^\n]+" ${NM} --demangle)
expect_none("holds code of the stand-in, the tests or the examples" "${foreign}")
