# The DLLs a shipped program may import at load time: Windows' KnownDLLs (the key
# HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs), which Windows takes from the
# system folder only. Any other DLL imported by name is looked for first in the program's own
# folder, where a copy planted beside it (a Downloads folder) would be loaded; such a DLL is loaded
# at run time from the system folder instead (LoadLibraryExW with LOAD_LIBRARY_SEARCH_SYSTEM32). A
# DLL of the compiler's runtime or of GoogleTest would moreover be missing on a user's machine.
# Each name is listed under that key on Windows 7, 8.1, 10 and 11; version.dll, one of them on
# early Windows NT, is not any more.
set(known_dlls
    gdi32.dll # drawing
    kernel32.dll # the base API
    msvcrt.dll # the C runtime that MinGW-w64's crt calls
    user32.dll) # windows and messages

# Fails naming the first of PROGRAMS (paths) that imports a DLL beyond known_dlls, read with
# OBJDUMP from its PE import table.
function(pimbrel_check_imports objdump)
    foreach(program IN LISTS ARGN)
        execute_process(COMMAND ${objdump} -p ${program}
            OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
        string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
        if(NOT imports)
            message(FATAL_ERROR "objdump read no import of ${program}")
        endif()
        foreach(import IN LISTS imports)
            string(REPLACE "DLL Name: " "" dll "${import}")
            string(TOLOWER "${dll}" dll)
            list(FIND known_dlls "${dll}" known)
            if(known EQUAL -1)
                message(FATAL_ERROR "${program} imports ${dll}, which is not one of Windows' "
                    "KnownDLLs: load it at run time from the system folder")
            endif()
        endforeach()
    endforeach()
endfunction()
