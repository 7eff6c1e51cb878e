// The DLL that the probe built with PIMBREL_PROBE_NEEDS_DLL imports (tests/RunnerProbe.cpp): left
// out beside it, the probe cannot be loaded, and the runner must say so at once.
extern "C" __declspec(dllexport) int RunnerProbeDllAnswer()
{
    return 42;
}
