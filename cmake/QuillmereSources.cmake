# Sources are listed by hand, one a line, in the target's target_sources (a
# program of one file: add_executable's), never globbed: a build then never
# scans the folders again, and a file is in just the targets that name it.
#
# quillmere_all_listed(<pattern>... [TARGETS <targets>...] [FILES <files>...])
#
# Fails the configuration when a file of this folder that matches a pattern is
# neither a source of one of the targets nor one of the files (nor foo.h beside
# a listed foo.cpp): a file added on one branch while another listed the folder
# by hand is then not left out.
# Checked once this folder's CMakeLists.txt has listed everything.
function(quillmere_all_listed)
    cmake_parse_arguments(ARG "" "" "TARGETS;FILES" ${ARGN})
    cmake_language(EVAL CODE "cmake_language(DEFER CALL quillmere_check_listed \
[[${CMAKE_CURRENT_SOURCE_DIR}]] [[${ARG_UNPARSED_ARGUMENTS}]] [[${ARG_TARGETS}]] [[${ARG_FILES}]])")
endfunction()

function(quillmere_check_listed folder patterns targets files)
    set(listed)
    foreach(target IN LISTS targets)
        get_target_property(sources ${target} SOURCES)
        get_target_property(source_dir ${target} SOURCE_DIR)
        foreach(source IN LISTS sources)
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" NORMALIZE)
            list(APPEND listed "${source}")
        endforeach()
    endforeach()
    foreach(file IN LISTS files)
        cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY "${folder}" NORMALIZE)
        list(APPEND listed "${file}")
    endforeach()
    set(globs)
    foreach(pattern IN LISTS patterns)
        list(APPEND globs "${folder}/${pattern}")
    endforeach()
    file(GLOB present ${globs})
    foreach(file IN LISTS present)
        # A header beside a listed source goes with it.
        string(REGEX REPLACE "\\.h$" ".cpp" beside "${file}")
        if(NOT file IN_LIST listed AND NOT beside IN_LIST listed)
            file(RELATIVE_PATH name "${PROJECT_SOURCE_DIR}" "${file}")
            file(RELATIVE_PATH where "${PROJECT_SOURCE_DIR}" "${folder}/CMakeLists.txt")
            message(FATAL_ERROR "${name} is in no target: add its line to ${where}")
        endif()
    endforeach()
endfunction()
