# One static library per folder of the program. A library's include path holds
# only its own folder (through a link in the build tree), and it sees another
# folder's headers only by linking that folder's library, so an include that
# points up the layers fails to compile instead of creeping in.
#
# quillmere_layer(<target> <folder> [PART] [LINKS <targets>...])
#
# PART: the library is one part of a folder that holds several, linked
# downward. Its include path then shows only its own headers: foo.h beside
# each foo.cpp it lists, and the headers it lists, so one part cannot include
# a part above it either.
function(quillmere_layer target folder)
    cmake_parse_arguments(ARG "PART" "" "LINKS" ${ARGN})
    if(ARG_PART)
        set(stage "${PROJECT_BINARY_DIR}/layers/${target}")
        file(REMOVE_RECURSE "${stage}")
        file(MAKE_DIRECTORY "${stage}/${folder}")
        # Linked once the folder's CMakeLists.txt has listed every source.
        cmake_language(EVAL CODE
            "cmake_language(DEFER CALL quillmere_stage_part [[${target}]] [[${folder}]] [[${stage}]])")
    else()
        set(stage "${PROJECT_BINARY_DIR}/layers/${folder}")
        file(MAKE_DIRECTORY "${stage}")
        file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${stage}/${folder}" SYMBOLIC)
    endif()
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

# Links a part's headers into its include path (see PART above); a header
# belongs to one part only.
function(quillmere_stage_part target folder stage)
    get_target_property(sources ${target} SOURCES)
    set(headers)
    foreach(source IN LISTS sources)
        cmake_path(GET source EXTENSION LAST_ONLY extension)
        cmake_path(GET source STEM LAST_ONLY stem)
        if(extension STREQUAL ".h")
            list(APPEND headers "${stem}.h")
        elseif(extension STREQUAL ".cpp" AND EXISTS "${PROJECT_SOURCE_DIR}/${folder}/${stem}.h")
            list(APPEND headers "${stem}.h")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES headers)
    foreach(header IN LISTS headers)
        set(file "${PROJECT_SOURCE_DIR}/${folder}/${header}")
        if(NOT EXISTS "${file}")
            message(FATAL_ERROR "${target} lists ${folder}/${header}, which does not exist")
        endif()
        get_property(owner GLOBAL PROPERTY "QM_PART_OF_${folder}/${header}")
        if(owner)
            message(FATAL_ERROR "${folder}/${header} is in both ${owner} and ${target}: one part only")
        endif()
        set_property(GLOBAL PROPERTY "QM_PART_OF_${folder}/${header}" ${target})
        file(CREATE_LINK "${file}" "${stage}/${folder}/${header}" SYMBOLIC)
    endforeach()
endfunction()
