# Run by ctest before package_test: makes the release archive afresh with CPack, as the package
# target does, checks that it holds exactly NAME/Pimbrel.exe, NAME/README.md, the README's two
# pictures and the example and that the checksum file beside it gives its SHA-256, unpacks it,
# and checks that every file the README links to lies beside it, all inside DIR. Usage:
#   cmake -D CPACK_COMMAND=cpack -D CONFIG=<build>/CPackConfig.cmake -D DIR=<dir> -D NAME=<name>
#         -P unpack-package.cmake
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
execute_process(COMMAND ${CPACK_COMMAND} --config ${CONFIG} -B ${DIR} COMMAND_ERROR_IS_FATAL ANY)

execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${NAME}.zip
    WORKING_DIRECTORY ${DIR} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" files "${listing}")
list(FILTER files EXCLUDE REGEX "/$") # folder entries
list(SORT files)
set(expected ${NAME}/Pimbrel.exe ${NAME}/README.md ${NAME}/docs/busy.png ${NAME}/docs/ready.png
    ${NAME}/examples/LastLook.h ${NAME}/examples/WaitForReady.cpp)
if(NOT files STREQUAL expected)
    message(FATAL_ERROR "${NAME}.zip holds:\n${listing}\nexpected only: ${expected}")
endif()

# The checksum file beside it, in the form sha256sum -c reads: the hash, two spaces, the name.
file(READ ${DIR}/${NAME}.zip.sha256 checksum)
file(SHA256 ${DIR}/${NAME}.zip hash)
if(NOT checksum STREQUAL "${hash}  ${NAME}.zip\n")
    message(FATAL_ERROR "${NAME}.zip.sha256 reads \"${checksum}\", expected \"${hash}  "
        "${NAME}.zip\"")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${NAME}.zip
    WORKING_DIRECTORY ${DIR} COMMAND_ERROR_IS_FATAL ANY)

# Whatever the README links to or shows lies beside it, so that it reads the same unpacked.
# A link's target follows "](". The brackets are swapped for a mark first: a bracket in a CMake
# list keeps the list from splitting.
file(READ ${DIR}/${NAME}/README.md readme)
string(REPLACE "](" "<link>" readme "${readme}")
string(REGEX MATCHALL "<link>[^)]+" links "${readme}")
foreach(link IN LISTS links)
    string(REPLACE "<link>" "" target "${link}")
    if(target MATCHES "^[a-z]+:" OR target MATCHES "^#")
        continue() # a web address or a heading
    endif()
    if(NOT EXISTS ${DIR}/${NAME}/${target})
        message(FATAL_ERROR "README.md links to ${target}, which ${NAME}.zip does not hold")
    endif()
endforeach()
