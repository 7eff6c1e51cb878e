# Run by ctest in the cross-build: the native build's way to GoogleTest, an installed one found by
# find_package (as MSYS2's gtest package gives it), tried here with the MinGW-w64 cross compiler.
# Builds GoogleTest from SOURCES as DLLs, the harder case for the statically linked tests (a
# second libstdc++ in the process), installs it into DIR/installed, configures the project with
# the windows preset against that install alone, builds widgets_test and runs it through EMULATOR
# with the DLLs on Wine's path. Usage:
#   cmake -D SOURCES=<googletest> -D TOOLCHAIN=<file> -D PROJECT=<source dir> -D DIR=<dir>
#         -D CXX=<compiler> -D EMULATOR=<wine64> -P installed-gtest.cmake
file(REMOVE_RECURSE ${DIR})
set(installed ${DIR}/installed)
execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCES} -B ${DIR}/googletest -G Ninja
        -D CMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -D CMAKE_BUILD_TYPE=Release -D BUILD_SHARED_LIBS=ON
        -D BUILD_GMOCK=OFF -D CMAKE_INSTALL_PREFIX=${installed}
    COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${DIR}/googletest COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${DIR}/googletest COMMAND_ERROR_IS_FATAL ANY)

set(project ${DIR}/project)
execute_process(
    COMMAND ${CMAKE_COMMAND} --preset windows -B ${project} -D CMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
        -D CMAKE_PREFIX_PATH=${installed}
    WORKING_DIRECTORY ${PROJECT} COMMAND_ERROR_IS_FATAL ANY)
# Found in the install, and no GoogleTest built from sources beside it.
load_cache(${project} READ_WITH_PREFIX cache_ GTest_DIR GTEST_SOURCE_DIR)
if(NOT cache_GTest_DIR STREQUAL "${installed}/lib/cmake/GTest" OR cache_GTEST_SOURCE_DIR
   OR EXISTS ${project}/googletest)
    message(FATAL_ERROR "GoogleTest not taken from ${installed} alone: GTest_DIR "
                        "'${cache_GTest_DIR}', GTEST_SOURCE_DIR '${cache_GTEST_SOURCE_DIR}'")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${project} --target widgets_test
    COMMAND_ERROR_IS_FATAL ANY)

# The GoogleTest DLLs and the compiler's runtime DLLs they need, found through Wine's path.
set(path ${installed}/bin)
foreach(dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CXX} -print-file-name=${dll} OUTPUT_VARIABLE file
        OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    get_filename_component(folder ${file} DIRECTORY)
    list(APPEND path ${folder})
endforeach()
set(ENV{WINEPATH} "${path}")
execute_process(COMMAND ${EMULATOR} ${project}/bin/widgets_test.exe COMMAND_ERROR_IS_FATAL ANY)
