# The kinds of target in this tree. Sources are found by globbing, so a new file needs no change to the build.

set(PLATFORM_IMPORTS ${PROJECT_BINARY_DIR}/platform.imports)
set(PLATFORM_EXPORTS ${PROJECT_BINARY_DIR}/platform.exports)
list(JOIN MODULE_HOOKS "," hooks)
file(GLOB platform_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/*.h)
add_custom_command(
    OUTPUT ${PLATFORM_IMPORTS} ${PLATFORM_EXPORTS}
    COMMAND ${CMAKE_COMMAND} -DHEADER_DIR=${PROJECT_SOURCE_DIR}/platform -DIMPORTS=${PLATFORM_IMPORTS}
            -DEXPORTS=${PLATFORM_EXPORTS} -DHOOKS=${hooks} -P ${CMAKE_CURRENT_LIST_DIR}/platform_symbols.cmake
    DEPENDS ${platform_headers} ${CMAKE_CURRENT_LIST_DIR}/platform_symbols.cmake
    COMMENT "Listing the platform's functions")
add_custom_target(platform_symbols DEPENDS ${PLATFORM_IMPORTS} ${PLATFORM_EXPORTS})

# Sets `result` to every source file below a folder.
function(find_sources result folder)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
    set(${result} ${sources} PARENT_SCOPE)
endfunction()

# Gives a target of our own the include root, the warnings and further compiler options.
function(set_own_options target)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(${target} PRIVATE ${WARNINGS} ${ARGN})
endfunction()

# Code for a module. Unique symbols would keep the module in memory after it is unloaded.
function(set_module_options target)
    set_own_options(${target} ${OPTIMISE} -fPIC -fno-gnu-unique -fno-semantic-interposition -fvisibility-inlines-hidden
                    ${MODULE_INSTRUMENTATION})
endfunction()

# A loadable module: it brings its own C++ library, exports what `export_map` lists, and fails to link when anything
# but a platform function is undefined.
function(add_loadable target export_map)
    add_library(${target} MODULE ${ARGN})
    set_module_options(${target})
    target_link_options(${target} PRIVATE -static-libstdc++ LINKER:--version-script=${export_map} LINKER:-Bsymbolic
                        LINKER:-z,defs LINKER:@${PLATFORM_IMPORTS})
    set_target_properties(${target} PROPERTIES LINK_DEPENDS "${export_map};${PLATFORM_IMPORTS}")
    add_dependencies(${target} platform_symbols)
endfunction()

# A deliverable from the current folder and its exports.map, and `<target>_logic`, the same code as a static library for
# tests of pure logic. Sources in a module/ folder, such as a replaced operator new, stay out of that library. Both
# take in the code of common/.
function(add_deliverable target)
    find_sources(logic ${CMAKE_CURRENT_SOURCE_DIR})
    set(module_only ${logic})
    list(FILTER module_only INCLUDE REGEX "/module/[^/]*$")
    list(FILTER logic EXCLUDE REGEX "/module/[^/]*$")
    if(NOT logic)
        add_library(${target}_logic INTERFACE)
        add_custom_target(${target})
        return()
    endif()
    add_library(${target}_objects OBJECT ${logic})
    set_module_options(${target}_objects)
    add_library(${target}_logic STATIC $<TARGET_OBJECTS:${target}_objects>)
    target_link_libraries(${target}_logic PUBLIC common)
    add_loadable(${target} ${CMAKE_CURRENT_SOURCE_DIR}/exports.map ${module_only} $<TARGET_OBJECTS:${target}_objects>)
    target_link_libraries(${target} PRIVATE common)
endfunction()

# A program that holds the whole stand-in controller and offers its platform functions to the modules it loads.
function(add_host_program target)
    add_executable(${target} ${ARGN})
    target_link_libraries(${target} PRIVATE sim ${CMAKE_DL_LIBS})
    target_link_options(${target} PRIVATE LINKER:--dynamic-list=${PLATFORM_EXPORTS})
    set_target_properties(${target} PROPERTIES LINK_DEPENDS ${PLATFORM_EXPORTS})
    add_dependencies(${target} platform_symbols)
endfunction()
