// The benchmark's clock and figures: the performance counter read in microseconds, and a set of
// timings with its median, percentiles and mean.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

inline LONGLONG Now()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

inline double Microseconds(LONGLONG ticks)
{
    static const double perSecond = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    return static_cast<double>(ticks) * 1e6 / perSecond;
}

struct Samples
{
    std::vector<double> us;

    double Percentile(double p) const
    {
        std::vector<double> sorted = us;
        std::sort(sorted.begin(), sorted.end());
        const size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(sorted.size())));
        return sorted[std::max<size_t>(rank, 1) - 1];
    }
    double Median() const
    {
        return Percentile(0.5);
    }
    double Mean() const
    {
        return std::accumulate(us.begin(), us.end(), 0.0) / static_cast<double>(us.size());
    }
};
