# Makes one manual page from its scdoc source (run as a script by data/CMakeLists.txt):
#   cmake -DSCDOC=… -DSOURCE=page.1.scd -DOUTPUT=page.1 -DVERSION=… -DDATE=YYYY-MM-DD
#         [-DJAPANESE=ON] -P ManPage.cmake
# The version goes into the source's @PROJECT_VERSION@, the release date into
# the title line (scdoc would write the day of the build). After the title line:
# no hyphenation, which the man macros turn back on there and which would break
# option names; and for a Japanese page groff's ja.tmac, which lets groff break
# a line between Japanese characters. man-db loads it itself for a page under
# man/ja/; this makes the page read right from anywhere else too (man -l, groff -man).
file(READ "${SOURCE}" text)
string(REPLACE "@PROJECT_VERSION@" "${VERSION}" text "${text}")
file(WRITE "${OUTPUT}.scd" "${text}")
execute_process(COMMAND "${SCDOC}" INPUT_FILE "${OUTPUT}.scd" OUTPUT_VARIABLE roff
                ERROR_VARIABLE problem RESULT_VARIABLE status)
file(REMOVE "${OUTPUT}.scd")
if(NOT status EQUAL 0)
    message(FATAL_ERROR "scdoc: ${SOURCE}: ${problem}")
endif()

string(FIND "${roff}" "\n.TH " start)
if(start LESS 0)
    message(FATAL_ERROR "scdoc: ${SOURCE}: no title line in its output")
endif()
math(EXPR start "${start} + 1")
string(SUBSTRING "${roff}" 0 ${start} before)
string(SUBSTRING "${roff}" ${start} -1 rest)
string(FIND "${rest}" "\n" end)
string(SUBSTRING "${rest}" 0 ${end} title)
string(SUBSTRING "${rest}" ${end} -1 after)
# .TH "name" "section" "date" "footer" "header"
string(REGEX REPLACE "^(\\.TH \"[^\"]*\" \"[^\"]*\") \"[^\"]*\"" "\\1 \"${DATE}\"" title "${title}")
string(APPEND title "\n.nh")
if(JAPANESE)
    string(APPEND title "\n.if \\n(.g .mso ja.tmac")
endif()
file(WRITE "${OUTPUT}" "${before}${title}${after}")
