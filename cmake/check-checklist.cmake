# Run by ctest (checklist_programs, quick): every program that a row of the Windows checklist names
# in a code span (NAME.exe, or a test program NAME_test) in its last cell, what would show it, is
# one the test archive holds (PROGRAMS, without .exe), one of Windows' own, or the cell says how to
# get it (from a native build). A tester on Windows has the archive alone. Usage:
#   cmake -D CHECKLIST=<docs/windows-checklist.md> -D PROGRAMS=<programs> -P check-checklist.cmake
cmake_minimum_required(VERSION 3.25)
set(windows_own cmd)
file(STRINGS ${CHECKLIST} rows REGEX "^\\|")
set(wrong "")
foreach(row IN LISTS rows)
    string(REGEX MATCH "[^|]*\\|[ ]*$" row "${row}")
    string(REGEX MATCHALL "`[A-Za-z0-9_]+(\\.exe|_test)[` ]" named "${row}")
    foreach(span IN LISTS named)
        string(REGEX REPLACE "^`([A-Za-z0-9_]+)(\\.exe)?.*" "\\1" program "${span}")
        if(program IN_LIST PROGRAMS OR program IN_LIST windows_own OR row MATCHES "native build")
            continue()
        endif()
        string(APPEND wrong "${program} is not in the test archive, and the row does not say how "
            "to get it (a native build):\n  ${row}\n")
    endforeach()
endforeach()
if(wrong)
    message(FATAL_ERROR "${wrong}")
endif()
