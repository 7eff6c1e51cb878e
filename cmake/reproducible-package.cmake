# Run by CPack after it has written the release archive (CPACK_POST_BUILD_SCRIPTS), so also by the
# package target: makes the archive's bytes depend on the commit alone and writes its SHA-256
# beside it, as NAME.zip.sha256 in the form `sha256sum -c` reads.
#
# CPack's libarchive stores each file's times, owner and mode as found on disk (the build's time,
# the user's id, the umask) and its order as the file system lists the files, so the archive is
# written again by normalize-zip.py: the same members in name order, each with one time and a fixed
# mode. That time is SOURCE_DATE_EPOCH when set, as the reproducible-builds practice asks, else the
# commit's (git log -1 --format=%ct). Where git cannot read the commit (an unpacked source archive,
# a worktree whose repository lies out of sight) the package stops: file times differ in every
# fresh copy, so an archive stamped with them could never be made again.
set(source ${CPACK_PIMBREL_SOURCE_DIR})

# Stops the package, leaving no archive of this run or an earlier one where it would be taken for
# this one's: CPack copies what this script leaves, and reports failure after copying it.
function(stop)
    foreach(zip IN LISTS CPACK_PACKAGE_FILES)
        get_filename_component(name ${zip} NAME)
        set(copied ${CPACK_PACKAGE_DIRECTORY}/${name})
        file(REMOVE ${zip} ${copied} ${copied}.sha256)
    endforeach()
    message(FATAL_ERROR ${ARGN})
endfunction()

# The commit's time, or why git cannot give it, in commit_time or not_read.
set(commit_time "")
set(not_read "")
find_program(git NAMES git)
if(NOT git)
    set(not_read "no git program found")
else()
    # Only a checkout of this source: an unpacked archive may lie inside another repository.
    execute_process(COMMAND ${git} -C ${source} rev-parse --show-toplevel
        RESULT_VARIABLE failed OUTPUT_VARIABLE top ERROR_VARIABLE error
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
    if(NOT failed)
        file(REAL_PATH "${top}" top)
        file(REAL_PATH "${source}" real_source)
        if(NOT top STREQUAL real_source)
            set(failed 1)
            set(error "${source} lies inside the git checkout ${top}, which is not its own")
        endif()
    endif()
    if(NOT failed)
        execute_process(COMMAND ${git} -C ${source} log -1 --format=%ct
            RESULT_VARIABLE failed OUTPUT_VARIABLE commit_time ERROR_VARIABLE error
            OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
    endif()
    if(failed OR NOT commit_time MATCHES "^[0-9]+$")
        set(commit_time "")
        set(not_read "git: ${error}")
    endif()
endif()

if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(epoch $ENV{SOURCE_DATE_EPOCH})
    if(NOT epoch MATCHES "^[0-9]+$")
        stop("SOURCE_DATE_EPOCH is \"${epoch}\": it must be whole seconds since "
            "1970 (UTC), such as the output of git log -1 --format=%ct")
    endif()
    set(from "SOURCE_DATE_EPOCH")
    if(commit_time AND NOT commit_time STREQUAL epoch)
        message(WARNING "SOURCE_DATE_EPOCH (${epoch}) is not the commit's time (${commit_time}): "
            "this archive will not be byte for byte the one made from the commit without it")
    endif()
elseif(commit_time)
    set(epoch ${commit_time})
    set(from "the commit (git log)")
else()
    stop("No time for the release archive: git cannot read the commit of "
        "${source} (${not_read}). Set SOURCE_DATE_EPOCH to the commit's time, as "
        "git log -1 --format=%ct gives it where the repository can be read.")
endif()

foreach(zip IN LISTS CPACK_PACKAGE_FILES)
    execute_process(
        COMMAND ${CPACK_PIMBREL_PYTHON} ${source}/cmake/normalize-zip.py ${zip} ${epoch}
        RESULT_VARIABLE failed)
    if(failed)
        stop("normalize-zip.py could not write ${zip} again: ${failed}")
    endif()
    file(SHA256 ${zip} hash)
    get_filename_component(name ${zip} NAME)
    # Where CPack puts the archive next: it runs this script on the one it made in a folder of
    # its own.
    file(WRITE ${CPACK_PACKAGE_DIRECTORY}/${name}.sha256 "${hash}  ${name}\n")
    message(STATUS "${name}: times from ${from}, ${epoch} s after 1970 (UTC); SHA-256 ${hash}")
endforeach()
