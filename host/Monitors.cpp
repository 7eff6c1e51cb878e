// The monitors' rectangles from EnumDisplayMonitors, and the test of a rectangle against them.
#include "host/Monitors.h"

#include <algorithm>
#include <exception>

std::vector<RECT> MonitorRects()
{
    struct Found
    {
        std::vector<RECT> rects;
        std::exception_ptr error; // no exception may cross the enumeration callback
    } found;
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR, HDC, LPRECT rect, LPARAM data) noexcept -> BOOL {
            auto &f = *reinterpret_cast<Found *>(data);
            try
            {
                f.rects.push_back(*rect);
                return TRUE;
            }
            catch (...)
            {
                f.error = std::current_exception();
                return FALSE;
            }
        },
        reinterpret_cast<LPARAM>(&found));
    if (found.error)
        std::rethrow_exception(found.error);
    return found.rects;
}

bool WhollyOnMonitors(const RECT &r, const std::vector<RECT> &monitors)
{
    if (IsRectEmpty(&r))
        return false;
    // Cut r along every monitor edge that crosses it; each cell then lies wholly on a monitor or
    // wholly off all of them, so testing one corner of each cell decides it. Monitors that
    // overlap (as mirrored ones may) are counted once.
    std::vector<LONG> xs{r.left, r.right}, ys{r.top, r.bottom};
    for (const RECT &m : monitors)
    {
        for (const LONG x : {m.left, m.right})
            if (x > r.left && x < r.right)
                xs.push_back(x);
        for (const LONG y : {m.top, m.bottom})
            if (y > r.top && y < r.bottom)
                ys.push_back(y);
    }
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    for (size_t i = 0; i + 1 < xs.size(); ++i)
        for (size_t j = 0; j + 1 < ys.size(); ++j)
        {
            if (xs[i] == xs[i + 1] || ys[j] == ys[j + 1])
                continue;
            const POINT corner{xs[i], ys[j]};
            if (std::none_of(monitors.begin(), monitors.end(),
                             [&](const RECT &m) { return PtInRect(&m, corner); }))
                return false;
        }
    return true;
}
