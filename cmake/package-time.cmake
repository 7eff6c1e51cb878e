# Run by ctest (package_time): the archive's time where git cannot read the commit, tried on
# reproducible-package.cmake as CPack runs it, with a small archive, in two sources under DIR: one
# whose .git names a repository that is not there (a worktree seen from a system that cannot see
# its repository) and one with no .git at all (an unpacked source archive). Without
# SOURCE_DATE_EPOCH, or with one that is no number of seconds, the package must stop with an error
# that says so and leave no archive; with it, the archive's files must carry that time. Usage:
#   cmake -D SOURCE=<source dir> -D DIR=<dir> -D PYTHON=<python3> -P package-time.cmake
file(REMOVE_RECURSE ${DIR})
set(when 1700000000) # 2023-11-14 22:13:20 UTC

# Runs the script on a fresh archive of SOURCE_DIR's cmake/ folder, with the environment
# assignments given after the source ("--unset=NAME" or NAME=VALUE); sets failed, said and zip.
function(package source_dir)
    set(staging ${source_dir}/staging)
    set(zip ${staging}/archive.zip)
    file(REMOVE_RECURSE ${staging} ${DIR}/packages)
    file(MAKE_DIRECTORY ${staging} ${DIR}/packages)
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip cmake
        WORKING_DIRECTORY ${source_dir} COMMAND_ERROR_IS_FATAL ANY)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env ${ARGN} ${CMAKE_COMMAND}
            -D CPACK_PIMBREL_SOURCE_DIR=${source_dir} -D CPACK_PIMBREL_PYTHON=${PYTHON}
            -D CPACK_PACKAGE_FILES=${zip} -D CPACK_PACKAGE_DIRECTORY=${DIR}/packages
            -P ${SOURCE}/cmake/reproducible-package.cmake
        RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(REGEX REPLACE "[ \n]+" " " said "${out}${err}") # CMake wraps its messages
    set(failed ${failed} PARENT_SCOPE)
    set(said "${said}" PARENT_SCOPE)
    set(zip ${zip} PARENT_SCOPE)
endfunction()

set(report "")
foreach(kind unreadable-git no-git)
    set(source_dir ${DIR}/${kind})
    file(MAKE_DIRECTORY ${source_dir}/cmake)
    file(COPY ${SOURCE}/cmake/normalize-zip.py DESTINATION ${source_dir}/cmake)
    if(kind STREQUAL "unreadable-git")
        file(WRITE ${source_dir}/.git "gitdir: ${DIR}/no-such-repository\n")
    endif()

    foreach(setting "--unset=SOURCE_DATE_EPOCH" "SOURCE_DATE_EPOCH=yesterday")
        package(${source_dir} ${setting})
        set(expected "No time for the release archive: git cannot read the commit")
        if(setting MATCHES "yesterday")
            set(expected "SOURCE_DATE_EPOCH is \"yesterday\": it must be whole seconds")
        endif()
        if(NOT failed)
            string(APPEND report "${kind}, ${setting}: the package did not stop: ${said}\n")
        elseif(NOT said MATCHES "${expected}")
            string(APPEND report "${kind}, ${setting}: no \"${expected}\" in: ${said}\n")
        endif()
        file(GLOB left ${zip} ${DIR}/packages/*)
        if(left)
            string(APPEND report "${kind}, ${setting}: the stopped package left ${left}\n")
        endif()
    endforeach()

    package(${source_dir} SOURCE_DATE_EPOCH=${when})
    if(failed)
        string(APPEND report "${kind}, SOURCE_DATE_EPOCH=${when}: the package stopped: ${said}\n")
        continue()
    endif()
    file(MAKE_DIRECTORY ${DIR}/unpacked-${kind})
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip}
        WORKING_DIRECTORY ${DIR}/unpacked-${kind} COMMAND_ERROR_IS_FATAL ANY)
    file(TIMESTAMP ${DIR}/unpacked-${kind}/cmake/normalize-zip.py time "%s" UTC)
    if(NOT time STREQUAL when)
        string(APPEND report "${kind}, SOURCE_DATE_EPOCH=${when}: the archive's file has the "
            "time ${time}\n")
    endif()
    message(STATUS "${kind}: stops without SOURCE_DATE_EPOCH; with it: ${said}")
endforeach()

if(report)
    message(FATAL_ERROR "${report}")
endif()
