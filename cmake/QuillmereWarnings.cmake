# Warnings for our own targets only; Qt and GoogleTest headers come in as system headers.
function(quillmere_set_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual
        -Wcast-qual -Wformat=2 -Wimplicit-fallthrough)
endfunction()
