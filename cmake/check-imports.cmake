# Run by ctest (known_dlls, quick): checks that none of PROGRAMS, the programs the two archives
# ship, imports a DLL beyond Windows' KnownDLLs (known-dlls.cmake). Usage:
#   cmake -D OBJDUMP=<objdump> -D PROGRAMS=<paths> -P check-imports.cmake
include(${CMAKE_CURRENT_LIST_DIR}/known-dlls.cmake)
pimbrel_check_imports(${OBJDUMP} ${PROGRAMS})
list(LENGTH PROGRAMS count)
message(STATUS "None of the ${count} programs imports a DLL beyond Windows' KnownDLLs")
