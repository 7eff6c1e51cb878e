# Run by ctest before package_test: makes the release archive afresh with CPack, as the package
# target does, checks that it holds exactly NAME/Pimbrel.exe and NAME/README.md, and unpacks it,
# all inside DIR. Usage:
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
set(expected ${NAME}/Pimbrel.exe ${NAME}/README.md)
if(NOT files STREQUAL expected)
    message(FATAL_ERROR "${NAME}.zip holds:\n${listing}\nexpected only: ${expected}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${NAME}.zip
    WORKING_DIRECTORY ${DIR} COMMAND_ERROR_IS_FATAL ANY)
