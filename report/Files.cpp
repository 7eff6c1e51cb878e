// Writing the report's files: bytes through the extended path form, the strip as a 24-bit .bmp.
#include "report/Files.h"

#include "win32/Paths.h"
#include "win32/UniqueHandle.h"

#include <windows.h>

using pimbrel::LookRecord;

// Puts bytes into a file in one write, and builds the strip's .bmp whole in memory, headers before
// pixels, to send it the same way. Either function returns false when the file cannot be opened or
// not all its bytes are written.
bool WriteFileBytes(const std::wstring &path, const void *data, size_t size)
{
    // CREATE_ALWAYS empties a file that is already there, so its old content is lost even if the
    // write then fails.
    const UniqueFileHandle file(CreateFileW(FileCallPath(FullPath(path)).c_str(), GENERIC_WRITE, 0,
                                            nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    // The cast keeps only 32 bits of the size; comparing with the full size makes a larger request
    // return false.
    return file && WriteFile(file.get(), data, static_cast<DWORD>(size), &written, nullptr) &&
           written == size;
}

bool WriteBmp(const std::wstring &path, const LookRecord &look)
{
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = kStripWidth;
    info.biHeight = -kStripHeight;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42; // "BM"
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = static_cast<DWORD>(file.bfOffBits + sizeof look.pixels);
    std::string bytes(reinterpret_cast<const char *>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char *>(&info), sizeof info);
    // The pixels go in as they lie in the record, so its lines must already have the length the
    // format asks for, a multiple of four bytes.
    bytes.append(reinterpret_cast<const char *>(look.pixels), sizeof look.pixels);
    return WriteFileBytes(path, bytes.data(), bytes.size());
}
