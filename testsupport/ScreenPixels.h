// Pixel checks for the tests: a pixel of our own 24-bit DIBs (scan line 0 is the top row), a
// window's pixels as the screen shows them, and gtest results that name the pixels that differ
// as x, y, expected and actual colour (RRGGBB in hex), and where a window lies, as text.
#pragma once

#include "widgets/Graphics.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

// The colour of pixel (x, y) of a 24-bit bitmap or picture.
COLORREF PixelOf(const TBitmap &bmp, int x, int y);
COLORREF PixelOf(const TDib &dib, int x, int y);

// A colour as RRGGBB in hex.
std::string Hex(COLORREF c);

// A rectangle as "(left, top)-(right, bottom)".
std::string Describe(const RECT &r);

// Copies the window's rectangle of the screen into shot, 24-bit; false when it cannot be copied.
bool CopyOfWindow(HWND window, TBitmap &shot);

// Whether every pixel (x, y) of bmp is expected(x, y).
::testing::AssertionResult PixelsAre(const TBitmap &bmp,
                                     const std::function<COLORREF(int x, int y)> &expected);

// Whether the window shows expected(x, y) at every pixel (x, y) of its rectangle on the screen.
::testing::AssertionResult ShowsPixels(HWND window,
                                       const std::function<COLORREF(int x, int y)> &expected);

// Whether any pixel of the window on the screen has the colour ink.
bool ShowsInk(HWND window, COLORREF ink);
