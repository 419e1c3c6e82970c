# The model's parts share one folder, so a file there could reach a header of
# a part above its own by the folder alone (#include "linkreport.h"), past the
# include path. Fails when a quoted include in FOLDER does not name its folder.
# cmake -DFOLDER=<path to model> -P folderincludes.cmake
file(GLOB files "${FOLDER}/*.h" "${FOLDER}/*.cpp" "${FOLDER}/*.in")
set(bad)
foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
        if(NOT line MATCHES "\"[A-Za-z0-9_]+/")
            get_filename_component(name "${file}" NAME)
            list(APPEND bad "${name}: ${line}")
        endif()
    endforeach()
endforeach()
if(bad)
    list(JOIN bad "\n  " shown)
    message(FATAL_ERROR "includes that do not name their folder:\n  ${shown}")
endif()
