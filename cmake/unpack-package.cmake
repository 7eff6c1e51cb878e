# Run by ctest before package_test: makes the release archive afresh with CPack, as the package
# target does, checks that it holds exactly what a user needs (Pimbrel.exe, PimbrelReport.exe,
# README.md, LICENSE, CHANGELOG.md, CONTRIBUTING.md, the pages and pictures of docs/, and examples/ with
# WaitForReady.exe built beside its sources) and that the checksum file beside it gives its
# SHA-256, unpacks it, and checks that every relative link of its README, pictures included,
# resolves inside it, all inside DIR. Usage:
#   cmake -D CPACK_COMMAND=cpack -D CONFIG=<build>/CPackConfig.cmake -D DIR=<dir> -D NAME=<name>
#         -D SOURCE=<source dir> -D PYTHON=<python3> -P unpack-package.cmake
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
execute_process(COMMAND ${CPACK_COMMAND} --config ${CONFIG} -B ${DIR} COMMAND_ERROR_IS_FATAL ANY)

execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${NAME}.zip
    WORKING_DIRECTORY ${DIR} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" files "${listing}")
list(FILTER files EXCLUDE REGEX "/$") # folder entries
list(SORT files)
# As the install rules take them: every such file of the two folders, in subfolders too.
file(GLOB_RECURSE pages RELATIVE ${SOURCE} ${SOURCE}/docs/*.md ${SOURCE}/docs/*.png)
file(GLOB_RECURSE examples RELATIVE ${SOURCE} ${SOURCE}/examples/*.cpp ${SOURCE}/examples/*.h)
set(expected Pimbrel.exe PimbrelReport.exe README.md LICENSE CHANGELOG.md CONTRIBUTING.md
    examples/WaitForReady.exe ${pages} ${examples})
list(TRANSFORM expected PREPEND ${NAME}/)
list(SORT expected)
if(NOT files STREQUAL expected)
    message(FATAL_ERROR "${NAME}.zip holds:\n${listing}\nexpected exactly: ${expected}")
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
execute_process(COMMAND ${PYTHON} ${SOURCE}/cmake/check-links.py ${DIR}/${NAME}
    ${DIR}/${NAME}/README.md RESULT_VARIABLE broken)
if(broken)
    message(FATAL_ERROR "README.md in ${NAME}.zip links to files it does not hold: see above")
endif()
