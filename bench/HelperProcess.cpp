// Starts a part of the benchmark as a process of its own and ends it with its owner.
#include "bench/HelperProcess.h"
#include "win32/UniqueHandle.h"

#include <windows.h>

#include <stdexcept>

HelperProcess::HelperProcess(std::vector<std::wstring> args, const std::wstring &event,
                             const char *notReady)
{
    const UniqueKernelHandle ready(CreateEventW(nullptr, TRUE, FALSE, event.c_str()));
    args.push_back(event);
    started_ = StartProcess(PathBesideExe(L"Benchmark.exe"), args);
    const HANDLE waits[] = {ready.get(), started_.process.get()};
    if (WaitForMultipleObjects(2, waits, FALSE, 120000) != WAIT_OBJECT_0)
    {
        // The destructor does not run for an object whose constructor throws.
        EndProcess(started_.process.get(), nullptr, 0);
        throw std::runtime_error(notReady);
    }
}

HelperProcess::~HelperProcess()
{
    PostThreadMessageW(started_.threadId, WM_QUIT, 0, 0); // its message loop ends on WM_QUIT
    EndProcess(started_.process.get(), nullptr, 60000);
}
