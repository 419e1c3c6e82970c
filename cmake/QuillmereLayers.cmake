# One static library per folder of the program. A library's include path holds
# only its own folder (through a link in the build tree), and it sees another
# folder's headers only by linking that folder's library, so an include that
# points up the layers fails to compile instead of creeping in.
#
# quillmere_layer(<target> <folder> [LINKS <targets>...])
function(quillmere_layer target folder)
    cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
    set(stage "${PROJECT_BINARY_DIR}/layers/${folder}")
    file(MAKE_DIRECTORY "${stage}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${stage}/${folder}" SYMBOLIC)
    add_library(${target} STATIC)
    target_include_directories(${target} PUBLIC "${stage}")
    if(ARG_LINKS)
        target_link_libraries(${target} PUBLIC ${ARG_LINKS})
    endif()
    quillmere_set_warnings(${target})
    # The core handles bytes, counts and offsets everywhere: no silent narrowing.
    if(folder MATCHES "^(model|settings|html|reading)$")
        target_compile_options(${target} PRIVATE -Wshadow -Wconversion)
    endif()
endfunction()
