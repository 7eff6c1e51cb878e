# Run by ctest (test_archive, long): makes the test archive afresh with CPack, as the package_tests
# target does, checks that it holds exactly the test programs TESTS, the programs STARTED that they
# start, the runner RunTests.exe, run-tests.cmd with CRLF lines and the licence notices NOTICES,
# that no program imports a DLL beyond Windows' KnownDLLs and that every program is linked without
# symbols; unpacks it into DIR, runs run-tests.cmd, which starts the runner, from DIR, the folder
# above it (through EMULATOR, Wine, where cross-built), and checks that its report lands there,
# named relative to the folder it was typed in, that it holds the system and the display, that
# every test program ran at least one case and passed, that every case that skipped says what
# to do on Windows, and that it ends saying how many passed of how many.
# With FILTER, a gtest filter, every program runs only the cases it matches (GTEST_FILTER). Usage:
#   cmake -D CPACK_COMMAND=cpack -D CONFIG=<build>/CPackTestsConfig.cmake -D DIR=<dir>
#         -D NAME=<name> -D TESTS=<programs> -D STARTED=<programs> -D NOTICES=<files>
#         [-D FILTER=<gtest filter>] -D OBJDUMP=<objdump> [-D EMULATOR=<wine session>]
#         -P run-test-archive.cmake
include(${CMAKE_CURRENT_LIST_DIR}/make-archive.cmake)
set(programs ${TESTS} ${STARTED} RunTests)
list(TRANSFORM programs APPEND .exe)
make_archive(${programs} run-tests.cmd ${NOTICES})
set(folder ${DIR}/${NAME})

# cmd.exe reads a batch file's labels wrongly where its lines end in LF alone.
file(READ ${folder}/run-tests.cmd script HEX)
string(REGEX MATCHALL "0d0a" crlf "${script}")
string(REGEX MATCHALL "0a" lf "${script}")
list(LENGTH crlf crlf)
list(LENGTH lf lf)
if(crlf EQUAL 0 OR NOT crlf EQUAL lf)
    message(FATAL_ERROR "run-tests.cmd has ${lf} line ends, ${crlf} of them CRLF: all must be")
endif()

# Nothing to install and nothing taken from the program's folder: every DLL a program imports is one
# of Windows' KnownDLLs (known-dlls.cmake). And no symbols: an unstripped test program is three to
# four times the size.
include(${CMAKE_CURRENT_LIST_DIR}/known-dlls.cmake)
list(TRANSFORM programs PREPEND ${folder}/ OUTPUT_VARIABLE paths)
pimbrel_check_imports(${OBJDUMP} ${paths})
foreach(program IN LISTS programs)
    execute_process(COMMAND ${OBJDUMP} -f -h ${folder}/${program}
        OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
    if(headers MATCHES "HAS_SYMS|HAS_DEBUG|\\.debug_")
        message(FATAL_ERROR "${program} carries symbols or debug sections: link it with -s")
    endif()
endforeach()

if(FILTER)
    set(ENV{GTEST_FILTER} "${FILTER}")
endif()
string(TIMESTAMP start "%s")
execute_process(COMMAND ${EMULATOR} cmd /c ${NAME}\\run-tests.cmd WORKING_DIRECTORY ${DIR}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(TIMESTAMP end "%s")
math(EXPR seconds "${end} - ${start}")
message(STATUS "run-tests.cmd ended after ${seconds} s with ${result}; it printed:\n${output}")

set(report_file ${DIR}/Pimbrel-test-report.txt)
if(NOT EXISTS ${report_file})
    message(FATAL_ERROR "run-tests.cmd wrote no Pimbrel-test-report.txt in the folder it was "
        "started from")
endif()
file(READ ${report_file} report)
set(wrong "")
foreach(section "\nSystem\n" "\nWindows " "\nDisplay (physical pixels)\n" "\nsystem DPI ")
    string(REPLACE "\n" "\r?\n" pattern "${section}")
    string(REPLACE "(" "\\(" pattern "${pattern}")
    string(REPLACE ")" "\\)" pattern "${pattern}")
    if(NOT report MATCHES "${pattern}")
        string(APPEND wrong "the report lacks \"${section}\"\n")
    endif()
endforeach()
list(LENGTH TESTS count)
foreach(test IN LISTS TESTS)
    if(NOT report MATCHES "===== ${test}: passed")
        string(APPEND wrong "${test} did not run or did not pass\n")
    else()
        # What the program printed: from its heading to its result.
        string(FIND "${report}" "===== ${test}, started" begin)
        string(FIND "${report}" "===== ${test}: passed" end)
        math(EXPR length "${end} - ${begin}")
        string(SUBSTRING "${report}" ${begin} ${length} printed)
        if(NOT printed MATCHES "\\[  PASSED  \\] [1-9]")
            string(APPEND wrong "${test} ran no case\n")
        endif()
    endif()
endforeach()
# A case that skips tells the tester on Windows what to do to run it.
# Each message is one line; a ";" in it would split CMake's list of them.
string(REPLACE ";" "," lines "${report}")
string(REGEX MATCHALL ": Skipped\r?\n[^\r\n]*" skips "${lines}")
foreach(skip IN LISTS skips)
    if(NOT skip MATCHES "on Windows")
        string(APPEND wrong "a skip that does not say what to do on Windows:${skip}\n")
    endif()
endforeach()
if(NOT report MATCHES "\n${count} of ${count} test programs passed\r?\n$")
    string(APPEND wrong
        "the report does not end saying ${count} of ${count} test programs passed\n")
endif()
if(NOT result EQUAL 0)
    string(APPEND wrong "run-tests.cmd ended with ${result}\n")
endif()
if(wrong)
    message(FATAL_ERROR "${wrong}The report, ${report_file}:\n${report}")
endif()
message(STATUS "All ${count} test programs passed from the unpacked ${NAME}.zip in ${seconds} s")
