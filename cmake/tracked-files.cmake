# Included by CMakeLists.txt and unpack-package.cmake: pimbrel_shipped_sources(SOURCE OUT) sets OUT
# to the files of docs/, scripting/ and examples/ that the release archive ships (docs' pages and
# pictures, the headers scripts include, the examples' sources), relative to SOURCE, as git tracks them: a file lying untracked in those
# folders is never shipped. Where git cannot read SOURCE as a checkout of its own (an unpacked
# source archive) there is nothing untracked to tell apart, and the folders' files are taken.
# Each commit or git add changes git's index, which makes CMakeLists.txt configure again.
function(pimbrel_shipped_sources source out)
    set(pattern "^(docs/.*\\.(md|png)|(scripting|examples)/.*\\.(cpp|h))$")
    find_program(git NAMES git)
    set(failed 1)
    if(git)
        execute_process(COMMAND ${git} -C ${source} rev-parse --show-toplevel --git-path index
            RESULT_VARIABLE failed OUTPUT_VARIABLE lines ERROR_QUIET
            OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    if(NOT failed)
        string(REPLACE "\n" ";" lines "${lines}")
        list(GET lines 0 top)
        list(GET lines 1 index)
        file(REAL_PATH "${top}" top)
        file(REAL_PATH "${source}" real_source)
        if(NOT top STREQUAL real_source)
            set(failed 1) # an unpacked source inside another checkout
        endif()
    endif()
    if(NOT failed)
        # core.quotePath off: names as they are, not octal escapes.
        execute_process(COMMAND ${git} -C ${source} -c core.quotePath=false ls-files -- docs
                scripting examples
            OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
        string(REPLACE "\n" ";" files "${listing}")
        file(REAL_PATH "${index}" index BASE_DIRECTORY ${source})
        if(NOT CMAKE_SCRIPT_MODE_FILE)
            set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${index})
        endif()
    else()
        file(GLOB_RECURSE files RELATIVE ${source} ${source}/docs/* ${source}/scripting/*
            ${source}/examples/*)
    endif()
    list(FILTER files INCLUDE REGEX "${pattern}")
    list(SORT files)
    set(${out} ${files} PARENT_SCOPE)
endfunction()
