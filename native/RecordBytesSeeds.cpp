// Writes the fuzz target's seeds into the folder given: records' bytes as a monitor of this
// version sends them (none yet; one READY look; a BUSY look after it).
#include "native/RecordBytesSamples.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char **argv)
{
    using namespace pimbrel::wire;
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    Record busy = Plausible();
    busy.number = 2;
    busy.verdict = 2;
    busy.reason = kLastReason; // Differs
    busy.answered = true;
    busy.cornerIsCad = true;
    busy.cornerLength = 9;
    for (int i = 0; i < 9; ++i)
        busy.corner[i] = u"Command: "[i];
    busy.differsLine = 3;
    busy.differsByte = 42;
    const struct
    {
        const char *name;
        std::vector<unsigned char> bytes;
    } seeds[] = {
        {"none-yet", Payload({})},
        {"ready", Payload({Plausible()})},
        {"ready-then-busy", Payload({Plausible(), busy})},
    };
    for (const auto &seed : seeds)
    {
        std::ofstream out(std::string(argv[1]) + "/" + seed.name, std::ios::binary);
        out.write(reinterpret_cast<const char *>(seed.bytes.data()),
                  static_cast<std::streamsize>(seed.bytes.size()));
        if (!out)
            return 1;
    }
    return 0;
}
