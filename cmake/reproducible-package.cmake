# Run by CPack after it has written the release archive (CPACK_POST_BUILD_SCRIPTS), so also by the
# package target: makes the archive's bytes depend on the commit alone and writes its SHA-256
# beside it, as NAME.zip.sha256 in the form `sha256sum -c` reads.
#
# CPack's libarchive stores each file's times, owner and mode as found on disk (the build's time,
# the user's id, the umask) and its order as the file system lists the files, so the archive is
# written again by normalize-zip.py: the same members in name order, each with the commit's time
# and a fixed mode. The time is SOURCE_DATE_EPOCH when set, as the reproducible-builds practice
# asks; otherwise the commit's (git log -1 --format=%ct); outside a git checkout, such as an
# unpacked source archive, the newest modification time of the source files, which `git archive`
# sets to the commit's.
set(source ${CPACK_PIMBREL_SOURCE_DIR})

set(epoch "")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch $ENV{SOURCE_DATE_EPOCH})
    set(from "SOURCE_DATE_EPOCH")
else()
    find_program(git NAMES git)
    if(git)
        # Only a checkout of this source: an unpacked archive may lie inside another repository.
        execute_process(COMMAND ${git} -C ${source} rev-parse --show-toplevel
            RESULT_VARIABLE failed OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(NOT failed)
            file(REAL_PATH "${top}" top)
            file(REAL_PATH "${source}" real_source)
        endif()
        if(NOT failed AND top STREQUAL real_source)
            execute_process(COMMAND ${git} -C ${source} log -1 --format=%ct
                RESULT_VARIABLE failed OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE)
            set(from "the commit (git log)")
        endif()
    endif()
endif()
if(NOT epoch MATCHES "^[0-9]+$")
    # Every folder but the build's and git's, so that nothing a build writes counts.
    file(GLOB entries LIST_DIRECTORIES true ${source}/*)
    set(epoch 0)
    foreach(entry IN LISTS entries)
        get_filename_component(name ${entry} NAME)
        if(name STREQUAL "build" OR name STREQUAL ".git")
            continue()
        endif()
        set(files ${entry})
        if(IS_DIRECTORY ${entry})
            file(GLOB_RECURSE files ${entry}/*)
        endif()
        foreach(f IN LISTS files)
            file(TIMESTAMP ${f} t "%s" UTC)
            if(t GREATER epoch)
                set(epoch ${t})
            endif()
        endforeach()
    endforeach()
    set(from "the newest source file (not a git checkout)")
endif()

foreach(zip IN LISTS CPACK_PACKAGE_FILES)
    execute_process(
        COMMAND ${CPACK_PIMBREL_PYTHON} ${source}/cmake/normalize-zip.py ${zip} ${epoch}
        COMMAND_ERROR_IS_FATAL ANY)
    file(SHA256 ${zip} hash)
    get_filename_component(name ${zip} NAME)
    # Where CPack puts the archive next: it runs this script on the one it made in a folder of
    # its own.
    file(WRITE ${CPACK_PACKAGE_DIRECTORY}/${name}.sha256 "${hash}  ${name}\n")
    message(STATUS "${name}: times from ${from}, ${epoch} s after 1970 (UTC); SHA-256 ${hash}")
endforeach()
