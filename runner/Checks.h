// What the runner checks before it runs anything: that the test programs lie beside it (they do
// not when it is started from inside a zip, which Explorer unpacks one file at a time into a
// temporary folder), and that no monitor window and no window of the CAD program it watches is
// open already, which the tests would meet and take for their own.
#pragma once

#include <string>
#include <vector>

// The test programs in folder (a full path ending in a backslash), *_test.exe, in name order.
std::vector<std::wstring> TestPrograms(const std::wstring &folder);

// A description of each monitor window and CAD window open now, naming its program.
std::vector<std::wstring> WindowsInTheWay();
