// Running a program in a job object with a time limit, its output read as it comes.
#include "runner/RunInJob.h"

#include "win32/ScopeExit.h"
#include "win32/UniqueHandle.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace
{

// How long the processes of an ended job take to go: only the machine's speed decides it.
constexpr DWORD kEndingMs = 30000;
// How long each turn waits for the program to end, and at most reads its output: the time limit
// is checked between turns.
constexpr DWORD kTurnMs = 50;
// How long what is left in the pipe is read once the program has ended: where it ran without a
// job, what it started may hold the pipe and go on writing.
constexpr DWORD kLastReadMs = 1000;

// A program's output as the report keeps it: its first kOutputHeadBytes written as they come, and
// of the rest only the last kOutputTailBytes, written when it ends after a line that says how much
// was left out between.
class KeptOutput
{
  public:
    explicit KeptOutput(Report &report) : report_(report)
    {
    }

    void Add(std::string_view bytes)
    {
        const size_t head = std::min(bytes.size(), kOutputHeadBytes - headWritten_);
        report_.Write(bytes.substr(0, head));
        headWritten_ += head;
        tail_.append(bytes.substr(head));
        // Cut back only once it holds twice the end kept, so that each byte is moved once or so.
        if (tail_.size() > 2 * kOutputTailBytes)
            Cut(tail_.size() - kOutputTailBytes);
    }

    void Finish()
    {
        if (tail_.size() > kOutputTailBytes)
            Cut(tail_.size() - kOutputTailBytes);
        if (leftOut_ > 0)
        {
            // The end kept begins at the start of a line where it holds one.
            const size_t lineEnd = tail_.find('\n');
            if (lineEnd != std::string::npos && lineEnd + 1 < tail_.size())
                Cut(lineEnd + 1);
            report_.Line(L"----- " + std::to_wstring(leftOut_) +
                         L" bytes of its output left out here; its last " +
                         std::to_wstring(tail_.size()) + L" bytes follow -----");
        }
        report_.Write(tail_);
        tail_.clear();
    }

  private:
    void Cut(size_t n)
    {
        tail_.erase(0, n);
        leftOut_ += n;
    }

    Report &report_;
    size_t headWritten_ = 0;
    std::string tail_;
    ULONGLONG leftOut_ = 0;
};

// Moves what the pipe holds into output, never waiting for more, and returns by until at the
// latest: the pipe stays open as long as any process holds its write end (a process the program
// started, or one the system starts on the way, as Wine does, may hold it well after the program
// has ended), and a program that writes faster than the runner reads would otherwise keep the
// runner here, its time limit never checked.
void Drain(HANDLE pipe, KeptOutput &output, ULONGLONG until)
{
    char buffer[1 << 16]; // 64 KiB of the runner's 1 MiB stack
    DWORD available = 0;
    while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available)
    {
        DWORD n = 0;
        if (!ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &n, nullptr) ||
            n == 0)
            return;
        output.Add(std::string_view(buffer, n));
        if (GetTickCount64() >= until)
            return;
    }
}

DWORD ActiveProcesses(HANDLE job)
{
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
    if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info,
                                   nullptr))
        return 0;
    return info.ActiveProcesses;
}

// Ends every process of the job and waits, within kEndingMs, until none is left.
void EndJob(HANDLE job, DWORD exitCode)
{
    TerminateJobObject(job, exitCode);
    const ULONGLONG end = GetTickCount64() + kEndingMs;
    while (ActiveProcesses(job) > 0 && GetTickCount64() < end)
        Sleep(20);
}

// A job whose processes all end when it is closed, even if the runner itself is ended first, and
// where a crash ends its process at once instead of waiting on an error box that nobody will
// answer; null, with the reason in error, where none can be had.
UniqueKernelHandle MakeJob(DWORD &error)
{
    UniqueKernelHandle job(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    if (!job || !SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                         sizeof limits))
    {
        error = GetLastError();
        job.reset();
    }
    return job;
}

// Starts the command line suspended, with output as its standard output and error and the only
// handle it inherits: a handle of the runner's own that another program left inheritable (the
// runner's own parent passes its on) would otherwise reach every test program, and one that
// holds, say, the write end of another pipe keeps that pipe open for as long as it lives.
bool StartSuspended(std::wstring commandLine, const wchar_t *current, HANDLE output, DWORD flags,
                    PROCESS_INFORMATION &pi)
{
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> storage(size);
    const auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size))
        return false;
    const auto deleteList = ScopeExit([&] { DeleteProcThreadAttributeList(list); });
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &output,
                                   sizeof output, nullptr, nullptr))
        return false;
    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof si;
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdOutput = si.StartupInfo.hStdError = output;
    si.lpAttributeList = list;
    return CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                          CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT | flags, nullptr, current,
                          &si.StartupInfo, &pi);
}

} // namespace

ProgramRun RunInJob(const std::wstring &exePath, const std::wstring &args,
                    const std::wstring &folder, ULONGLONG limitMs, Report &report,
                    const std::function<void(ULONGLONG)> &alive)
{
    ProgramRun run;
    UniqueKernelHandle job = MakeJob(run.noJobError);

    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &inheritable, 1 << 16))
    {
        run.startError = GetLastError();
        return run;
    }
    const UniqueKernelHandle readEnd(read);
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    UniqueKernelHandle writeEnd(write);

    const std::wstring commandLine = L"\"" + exePath + L"\"" + (args.empty() ? L"" : L" " + args);
    // A current folder must fit in MAX_PATH; a deeper one is left as the runner's own.
    const wchar_t *current = folder.size() < MAX_PATH - 1 ? folder.c_str() : nullptr;
    PROCESS_INFORMATION pi{};
    // Started suspended, so that it is in the job before it can start anything itself.
    const ULONGLONG start = GetTickCount64();
    if (!StartSuspended(commandLine, current, writeEnd.get(), 0, pi))
    {
        run.startError = GetLastError();
        return run;
    }
    UniqueKernelHandle process(pi.hProcess);
    UniqueKernelHandle thread(pi.hThread);
    // Inside a job that allows no job of ours in it (Windows 7 nests no jobs; Windows 8 and later
    // none where the outer one limits the user interface), the program is started again outside
    // that job where it allows breakaway; where it does not either, it runs without a job of its
    // own rather than not at all.
    if (job && !AssignProcessToJobObject(job.get(), process.get()))
    {
        run.noJobError = GetLastError();
        // The first start, which has not run, is the one without a job where breakaway fails.
        PROCESS_INFORMATION away{};
        if (StartSuspended(commandLine, current, writeEnd.get(), CREATE_BREAKAWAY_FROM_JOB, away))
        {
            TerminateProcess(process.get(), 1);
            WaitForSingleObject(process.get(), kEndingMs);
            process.reset(away.hProcess);
            thread.reset(away.hThread);
            if (AssignProcessToJobObject(job.get(), process.get()))
                run.noJobError = 0;
            else
                job.reset();
        }
        else
            job.reset();
    }
    writeEnd.reset(); // only the program holds it now
    ResumeThread(thread.get());

    KeptOutput output(report);
    for (;;)
    {
        const bool ended = WaitForSingleObject(process.get(), kTurnMs) == WAIT_OBJECT_0;
        Drain(readEnd.get(), output, GetTickCount64() + kTurnMs);
        if (ended)
            break;
        if (alive)
            alive(GetTickCount64() - start);
        if (GetTickCount64() - start >= limitMs)
        {
            run.timedOut = true;
            if (job)
            {
                const DWORD active = ActiveProcesses(job.get());
                run.leftRunning = active > 0 ? active - 1 : 0;
                EndJob(job.get(), kTimedOutExitCode);
            }
            else
                TerminateProcess(process.get(), kTimedOutExitCode);
            WaitForSingleObject(process.get(), kEndingMs);
            break;
        }
    }
    run.ms = GetTickCount64() - start;
    if (!run.timedOut && job)
    {
        // What it started and left running would meet the next program: the stand-in's window,
        // a monitor.
        run.leftRunning = ActiveProcesses(job.get());
        if (run.leftRunning > 0)
            EndJob(job.get(), 1);
    }
    Drain(readEnd.get(), output, GetTickCount64() + kLastReadMs); // what was written last
    output.Finish();
    GetExitCodeProcess(process.get(), &run.exitCode);
    return run;
}
