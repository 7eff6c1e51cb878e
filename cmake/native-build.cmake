# Run by ctest in the main build before the native entries: configures native/ for this machine
# with clang++ into DIR (once; a build again configures what has changed since) and builds its
# programs. Usage:
#   cmake -D SOURCE=<project>/native -D DIR=<dir> -D GTEST_SOURCE_DIR=<googletest or empty>
#         -P native-build.cmake
if(NOT EXISTS ${DIR}/CMakeCache.txt)
    find_program(clang NAMES clang++ NO_CACHE)
    if(NOT clang)
        message(FATAL_ERROR "No clang++ for the native build: scripts/setup.sh installs it")
    endif()
    execute_process(
        COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${DIR} -G Ninja -D CMAKE_CXX_COMPILER=${clang}
            "-D GTEST_SOURCE_DIR=${GTEST_SOURCE_DIR}"
        COMMAND_ERROR_IS_FATAL ANY)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${DIR} COMMAND_ERROR_IS_FATAL ANY)
