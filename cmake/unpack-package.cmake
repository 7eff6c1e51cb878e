# Run by ctest before package_test: makes the release archive afresh with CPack, as the package
# target does, checks that it holds exactly what a user needs (Pimbrel.exe, PimbrelReport.exe,
# README.md, LICENSE, CHANGELOG.md, CONTRIBUTING.md, the licence notices NOTICES, the pages and
# pictures of docs/, scripting/ and examples/ as git tracks them, with WaitForReady.exe built
# beside the example's source) and that the checksum file
# beside it gives its SHA-256, unpacks it, and checks that every relative link of its README,
# pictures included, resolves inside it, and that it says where to send the report (SEND_TO), all
# inside DIR.
# Usage:
#   cmake -D CPACK_COMMAND=cpack -D CONFIG=<build>/CPackConfig.cmake -D DIR=<dir> -D NAME=<name>
#         -D SOURCE=<source dir> -D NOTICES=<files> -D PYTHON=<python3>
#         -D SEND_TO=<"to ..." as the build words it> -P unpack-package.cmake
include(${CMAKE_CURRENT_LIST_DIR}/make-archive.cmake)
# As the install rules take them: such files of the two folders that git tracks.
include(${CMAKE_CURRENT_LIST_DIR}/tracked-files.cmake)
pimbrel_shipped_sources(${SOURCE} shipped)
make_archive(Pimbrel.exe PimbrelReport.exe README.md LICENSE CHANGELOG.md CONTRIBUTING.md
    ${NOTICES} examples/WaitForReady.exe ${shipped})

# Whatever the README links to or shows lies beside it, so that it reads the same unpacked.
execute_process(COMMAND ${PYTHON} ${SOURCE}/cmake/check-links.py ${DIR}/${NAME}
    ${DIR}/${NAME}/README.md RESULT_VARIABLE broken)
if(broken)
    message(FATAL_ERROR "README.md in ${NAME}.zip links to files it does not hold: see above")
endif()
file(READ ${DIR}/${NAME}/README.md readme)
string(FIND "${readme}" "${SEND_TO}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "README.md in ${NAME}.zip does not say where to send the report "
        "(\"${SEND_TO}\")")
endif()
