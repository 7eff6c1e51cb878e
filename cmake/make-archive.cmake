# Included by the tests' archive scripts: make_archive(expected...) makes the archive NAME afresh
# in DIR with CPack (the configuration CONFIG), as its package target does, checks that it holds
# exactly the files named (relative to its folder NAME) and that the checksum file beside it, in
# the form sha256sum -c reads, gives its SHA-256, and unpacks it into DIR.
function(make_archive)
    file(REMOVE_RECURSE ${DIR})
    file(MAKE_DIRECTORY ${DIR})
    execute_process(COMMAND ${CPACK_COMMAND} --config ${CONFIG} -B ${DIR}
        COMMAND_ERROR_IS_FATAL ANY)

    execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${NAME}.zip
        WORKING_DIRECTORY ${DIR} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX REPLACE "\n$" "" listing "${listing}")
    string(REPLACE "\n" ";" files "${listing}")
    list(FILTER files EXCLUDE REGEX "/$") # folder entries
    list(SORT files)
    set(expected ${ARGN})
    list(TRANSFORM expected PREPEND ${NAME}/)
    list(SORT expected)
    if(NOT files STREQUAL expected)
        message(FATAL_ERROR "${NAME}.zip holds:\n${listing}\nexpected exactly: ${expected}")
    endif()

    file(READ ${DIR}/${NAME}.zip.sha256 checksum)
    file(SHA256 ${DIR}/${NAME}.zip hash)
    if(NOT checksum STREQUAL "${hash}  ${NAME}.zip\n")
        message(FATAL_ERROR "${NAME}.zip.sha256 reads \"${checksum}\", expected \"${hash}  "
            "${NAME}.zip\"")
    endif()

    execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${NAME}.zip
        WORKING_DIRECTORY ${DIR} COMMAND_ERROR_IS_FATAL ANY)
endfunction()
