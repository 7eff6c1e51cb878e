# Run by ctest (package_reproducible, long): builds the release archive from a fresh copy of the
# source in a folder of another name and depth under DIR, in another time zone and under another
# umask, and compares its archives and their checksum files byte for byte with those of a first
# build. On a difference it names every member that differs and its first differing byte, and
# where the archives themselves first differ. With BUILD, the build tree of SOURCE that ctest runs
# in, the first build is that one, its archives made afresh from what it built, where SOURCE is a
# git checkout with no change to what git tracks: the copy is then the only build this makes.
# Otherwise a first copy is built before it, one after the other. The copies are fresh clones of
# the commit checked out in SOURCE, the first with core.autocrlf=false and the other with
# core.autocrlf=true (as git on Windows is often set), each build taking the time from its clone's
# commit. Where git cannot read the repository the copies are of SOURCE's files, and
# SOURCE_DATE_EPOCH must give the time: without it the package step would stop. The last copy has
# a page and a source that git does not track in docs/ and examples/, which the archive must leave
# out: shipped, they would make the archives differ. With TESTS_NAME, each build has its tests too
# and makes the test archive (the package_tests target) beside the release archive, and both are
# compared. With PROGRAMS, each build makes only those programs (the ones the release archive
# holds) and the test archive's, then the release archive with cpack, instead of everything (the
# package target, as docs/release.md builds a release). Usage:
#   cmake -D SOURCE=<source dir> -D DIR=<dir> -D NAME=<archive name without .zip>
#         [-D TESTS_NAME=<test archive name without .zip>] [-D PROGRAMS=<targets>]
#         [-D BUILD=<build tree of SOURCE>] [-D SEND_TO=<PIMBREL_SEND_TO of the first build>]
#         -D PRESET=<configure preset> -P rebuild-package.cmake
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})

find_program(git NAMES git)
set(clone FALSE)
if(git)
    execute_process(COMMAND ${git} -C ${SOURCE} rev-parse --show-toplevel HEAD
        RESULT_VARIABLE failed OUTPUT_VARIABLE lines OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT failed)
        string(REPLACE "\n" ";" lines "${lines}")
        list(GET lines 0 top)
        list(GET lines 1 commit)
        file(REAL_PATH "${top}" top)
        file(REAL_PATH "${SOURCE}" real_source)
        if(top STREQUAL real_source)
            set(clone TRUE)
        endif()
    endif()
endif()
if(clone)
    message(STATUS "Building commit ${commit} from fresh clones")
    set(time --unset=SOURCE_DATE_EPOCH) # so that the time comes from each clone's commit
elseif("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    message(FATAL_ERROR "${SOURCE} is no git checkout that git can read here, and "
        "SOURCE_DATE_EPOCH is not set: set it to the commit's time (git log -1 --format=%ct), "
        "as scripts/debian13.sh does")
else()
    message(STATUS "${SOURCE} is no git checkout that git can read here: building two copies of "
        "its files, the archive's time from SOURCE_DATE_EPOCH ($ENV{SOURCE_DATE_EPOCH})")
    set(time SOURCE_DATE_EPOCH=$ENV{SOURCE_DATE_EPOCH})
endif()

# The source at FOLDER, a clone checked out with core.autocrlf=AUTOCRLF; the build's folder and
# git's are left out of a copy.
function(copy_source folder autocrlf)
    if(clone)
        execute_process(COMMAND ${git} clone --quiet --no-hardlinks -c core.autocrlf=${autocrlf}
            ${SOURCE} ${folder} COMMAND_ERROR_IS_FATAL ANY)
        # The commit read at the start, in both: a commit made in SOURCE while the first builds
        # would otherwise be the second's, and the archives would differ for it.
        execute_process(COMMAND ${git} -C ${folder} checkout --quiet --detach ${commit}
            COMMAND_ERROR_IS_FATAL ANY)
        return()
    endif()
    file(GLOB entries LIST_DIRECTORIES true ${SOURCE}/* ${SOURCE}/.*)
    list(FILTER entries EXCLUDE REGEX "/(build|\\.git|\\.|\\.\\.)$")
    list(REMOVE_DUPLICATES entries)
    file(COPY ${entries} DESTINATION ${folder})
endfunction()

set(names ${NAME} ${TESTS_NAME})
set(targets package)
set(only_programs)
if(PROGRAMS)
    set(targets ${PROGRAMS})
    # cpack builds the preinstall target first, which builds everything unless told not to.
    set(only_programs -D CMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON)
endif()
set(testing OFF)
if(TESTS_NAME)
    list(APPEND targets package_tests)
    set(testing ON)
endif()
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)

# Configures FOLDER, with the tests where the test archive is made too, and builds its package
# targets, in time zone TZ under umask MASK.
function(build_package folder tz mask)
    set(run sh -c "umask ${mask} && exec \"$@\"" sh ${CMAKE_COMMAND} -E env ${time} TZ=${tz})
    execute_process(COMMAND ${run} ${CMAKE_COMMAND} --preset ${PRESET} -D BUILD_TESTING=${testing}
            ${only_programs} "-D PIMBREL_SEND_TO=${SEND_TO}"
        WORKING_DIRECTORY ${folder} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${run} ${CMAKE_COMMAND} --build --preset ${PRESET} --parallel ${cores}
            --target ${targets}
        WORKING_DIRECTORY ${folder} OUTPUT_VARIABLE output COMMAND_ERROR_IS_FATAL ANY)
    if(PROGRAMS)
        execute_process(COMMAND ${run} ${CMAKE_CPACK_COMMAND} --config CPackConfig.cmake
            WORKING_DIRECTORY ${folder}/build/${PRESET} OUTPUT_VARIABLE packed
            COMMAND_ERROR_IS_FATAL ANY)
        string(APPEND output "${packed}")
    endif()
    foreach(name IN LISTS names)
        string(REGEX MATCH "${name}.zip: times from[^\n]*" said "${output}")
        message(STATUS "${said}")
        execute_process(COMMAND sha256sum -c ${name}.zip.sha256
            WORKING_DIRECTORY ${folder}/build/${PRESET} COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
endfunction()

# The build tree BUILD is the first build only where it was built from the commit itself.
set(reuse FALSE)
if(BUILD AND clone)
    execute_process(COMMAND ${git} -C ${SOURCE} status --porcelain --untracked-files=no
        RESULT_VARIABLE failed OUTPUT_VARIABLE changed)
    if(NOT failed AND changed STREQUAL "")
        set(reuse TRUE)
    else()
        message(STATUS "${SOURCE} has changes that are not committed: building two fresh clones")
    endif()
endif()

# Where each build's archives lie. The builds are in folders of different names and depths, the
# second made and built after the first is built, so that every time on disk differs between them.
set(two ${DIR}/a/deeper/folder-of-another-name)
if(reuse)
    message(STATUS "The first build: ${BUILD}")
    set(first_dir ${DIR}/first)
    foreach(config CPackConfig.cmake CPackTestsConfig.cmake)
        if(config STREQUAL CPackTestsConfig.cmake AND NOT TESTS_NAME)
            continue()
        endif()
        execute_process(COMMAND ${CMAKE_COMMAND} -E env ${time} ${CMAKE_CPACK_COMMAND}
                --config ${BUILD}/${config} -B ${first_dir}
            OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
else()
    set(one ${DIR}/one)
    set(first_dir ${one}/build/${PRESET})
    copy_source(${one} false)
    build_package(${one} UTC0 022)
endif()
copy_source(${two} true)
if(clone)
    file(WRITE ${two}/docs/untracked-draft.md "A draft that was never committed.\n")
    file(WRITE ${two}/examples/Untracked.cpp "// A leftover that was never committed.\n")
endif()
build_package(${two} XST-13:45 077)

# Compares the archive NAME.zip and its checksum file from the two builds; on a difference says
# where they differ and stops.
function(compare name)
    set(first ${first_dir}/${name}.zip)
    set(second ${two}/build/${PRESET}/${name}.zip)
    set(report "")
    foreach(suffix "" ".sha256")
        execute_process(COMMAND cmp ${first}${suffix} ${second}${suffix}
            RESULT_VARIABLE differ OUTPUT_VARIABLE where ERROR_VARIABLE where)
        if(differ)
            string(APPEND report "${name}.zip${suffix}: ${where}")
        endif()
    endforeach()

    if(report)
        # Which members differ, and where.
        set(unpacked ${DIR}/unpacked-${name})
        foreach(n 1 2)
            set(zip ${first})
            if(n EQUAL 2)
                set(zip ${second})
            endif()
            file(MAKE_DIRECTORY ${unpacked}-${n})
            execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip}
                WORKING_DIRECTORY ${unpacked}-${n} COMMAND_ERROR_IS_FATAL ANY)
            execute_process(COMMAND ${CMAKE_COMMAND} -E tar tvf ${zip}
                OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
            string(APPEND report "\narchive ${n}, members in its order:\n${listing}")
        endforeach()
        file(GLOB_RECURSE members RELATIVE ${unpacked}-1 ${unpacked}-1/*)
        file(GLOB_RECURSE others RELATIVE ${unpacked}-2 ${unpacked}-2/*)
        if(NOT members STREQUAL others)
            string(APPEND report
                "\nthe archives hold different files: ${members}\nand: ${others}\n")
        endif()
        foreach(member IN LISTS members)
            execute_process(COMMAND cmp ${unpacked}-1/${member} ${unpacked}-2/${member}
                RESULT_VARIABLE differ OUTPUT_VARIABLE where ERROR_VARIABLE where)
            if(differ)
                string(APPEND report "member ${member} differs: ${where}")
            else()
                string(APPEND report "member ${member}: the same\n")
            endif()
        endforeach()
        message("${report}")
        message(FATAL_ERROR "The two builds of ${name}.zip differ: see above")
    endif()
    file(SHA256 ${first} hash)
    message(STATUS "${name}.zip and its .sha256 the same from both builds, byte for byte: "
        "SHA-256 ${hash}")
endfunction()

foreach(name IN LISTS names)
    compare(${name})
endforeach()
