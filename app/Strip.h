// The strip of the input window that the probe copies and examines, and the byte test that calls
// the command line ready. The tick and the benchmark take them from here; the stand-in CAD
// application paints each test's case at the same place written out on its own.
#pragma once

#include <windows.h>

#include <algorithm>

// The second probe point lies this far right of the input window's left edge, on its bottom row.
constexpr int kSecondProbeX = 118;

// The two probe points of the input window's rectangle r: its top-left corner, and kSecondProbeX
// right of its left edge on its bottom row.
constexpr POINT FirstProbe(const RECT &r)
{
    return {r.left, r.top};
}
constexpr POINT SecondProbe(const RECT &r)
{
    return {r.left + kSecondProbeX, r.bottom - 1};
}

// The strip's top-left corner lies kStripLeft right of the input window's left edge and
// kStripRise above its bottom edge.
constexpr int kStripLeft = 15;
constexpr int kStripRise = 20;
constexpr int kStripWidth = 100;
constexpr int kStripHeight = 20;

// Where an examined byte first differs from the reference byte.
struct ByteAt
{
    int line = -1; // -1: every examined byte equals the reference byte
    int byte = -1;
};

// The first examined byte that differs from the first byte of scan line 0; scanLine(i) gives the
// bytes of 24-bit scan line i, line 0 the top row. Scan line 0 only gives that reference; of each
// other line the first `width` bytes are examined, counted in bytes (the blue, green and red of
// pixels 0 to 32 and the blue of pixel 33).
template <typename ScanLineOf> ByteAt FirstDifferingByte(ScanLineOf scanLine, int width, int height)
{
    const BYTE co = scanLine(0)[0];
    for (int i = 1; i < height; ++i)
    {
        const BYTE *line = scanLine(i);
        const BYTE *differs = std::find_if(line, line + width, [co](BYTE b) { return b != co; });
        if (differs != line + width)
            return {i, static_cast<int>(differs - line)};
    }
    return {};
}

// True when every examined byte equals the reference byte.
template <typename ScanLineOf> bool ExaminedBytesUniform(ScanLineOf scanLine, int width, int height)
{
    return FirstDifferingByte(scanLine, width, height).line < 0;
}
