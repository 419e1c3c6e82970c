# One place that registers tests with ctest. Every test runs through
# tests/isolated-run.sh, which gives it a fresh HOME and XDG_* folders so that
# no test reads or writes a real user's settings, MIME database or desktop files.
include(GoogleTest)
find_package(GTest REQUIRED)

set(QM_TEST_RUNNER "${PROJECT_SOURCE_DIR}/tests/isolated-run.sh")

# Tests stand above every layer: they see the whole tree, tests/ included.
function(quillmere_test_target name)
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
    target_compile_definitions(${name} PRIVATE QM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                               QM_BINARY_DIR="${PROJECT_BINARY_DIR}")
endfunction()

# quillmere_add_gtest(<name> SOURCES ... [LIBS ...])
function(quillmere_add_gtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    quillmere_test_target(${name})
    quillmere_set_warnings(${name})
    # gtest_discover_tests runs both the listing and every test through this.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${QM_TEST_RUNNER}")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
endfunction()

# quillmere_add_qtest(<name> SOURCES ... [LIBS ...]): one Qt Test executable, run offscreen.
function(quillmere_add_qtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test)
    quillmere_test_target(${name})
    quillmere_set_warnings(${name})
    add_test(NAME ${name} COMMAND "${QM_TEST_RUNNER}" $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES LABELS gui ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# quillmere_add_script_test(<name> COMMAND ...): a test that is a program or script.
function(quillmere_add_script_test name)
    cmake_parse_arguments(ARG "" "" "COMMAND;LABELS" ${ARGN})
    add_test(NAME ${name} COMMAND "${QM_TEST_RUNNER}" ${ARG_COMMAND})
    if(ARG_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
endfunction()
