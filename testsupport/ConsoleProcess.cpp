// Runs a console program beside a test with its output caught in a pipe.
#include "testsupport/ConsoleProcess.h"
#include "testsupport/Wait.h"

#include <algorithm>
#include <stdexcept>
#include <string>

// Both constructors make the pipe before starting the program, since the program is given its
// write end at the start. From then on Output moves whatever the pipe holds into output_, which
// keeps growing for the object's life. Exit calls it on each poll and once more at the end, and
// the destructor ends the program.
ConsoleProcess::ConsoleProcess(const std::wstring &exePath, const std::vector<std::wstring> &args,
                               const std::wstring &folder, DWORD flags)
{
    const UniqueKernelHandle writeEnd = MakePipe();
    started_ = StartProcess(exePath, args, writeEnd.get(), folder, flags);
}

ConsoleProcess::ConsoleProcess(const CommandLine &commandLine, const std::wstring &folder,
                               DWORD flags)
{
    const UniqueKernelHandle writeEnd = MakePipe();
    started_ = StartCommandLine(commandLine.text, writeEnd.get(), folder, flags);
}

UniqueKernelHandle ConsoleProcess::MakePipe()
{
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &inheritable, 0))
        throw std::runtime_error("cannot make a pipe: error " + std::to_string(GetLastError()));
    readEnd_.reset(read);
    // Only the program gets the write end; ours goes once it is started, so that the pipe breaks
    // when the program ends. Our read end stays ours.
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    return UniqueKernelHandle(write);
}

void ConsoleProcess::Resume() const
{
    // ResumeThread returns the earlier suspend count, so 0, for a thread that was not suspended,
    // is no error; only -1 is.
    const UniqueKernelHandle thread(OpenThread(THREAD_SUSPEND_RESUME, FALSE, started_.threadId));
    if (!thread || ResumeThread(thread.get()) == static_cast<DWORD>(-1))
        throw std::runtime_error("cannot resume the program: error " +
                                 std::to_string(GetLastError()));
}

ConsoleProcess::~ConsoleProcess()
{
    if (started_.process)
        EndProcess(started_.process.get(), nullptr, 0);
}

const std::string &ConsoleProcess::Output()
{
    DWORD available = 0;
    // ReadFile would block on an empty pipe, so the peek comes first. It fails once the pipe is
    // broken and drained, which ends the loop too. With 1300 bytes waiting and no more written,
    // the passes read 512, 512 and 276.
    while (PeekNamedPipe(readEnd_.get(), nullptr, 0, nullptr, &available, nullptr) && available)
    {
        char buffer[512];
        DWORD n = 0;
        if (!ReadFile(readEnd_.get(), buffer, std::min<DWORD>(available, sizeof buffer), &n,
                      nullptr) ||
            !n)
            break;
        output_.append(buffer, n);
    }
    return output_;
}

std::optional<DWORD> ConsoleProcess::Exit(DWORD waitMs)
{
    const HANDLE process = started_.process.get();
    const bool ended = WaitFor(
        [&] {
            Output();
            return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
        },
        waitMs);
    // The program can write between the last poll's read and its end.
    Output(); // what it wrote last
    DWORD code = 0;
    // A timeout and a failed query of the code both give nullopt.
    if (!ended || !GetExitCodeProcess(process, &code))
        return std::nullopt;
    return code;
}
