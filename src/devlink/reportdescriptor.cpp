#include "reportdescriptor.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

struct Globals {
    int64_t reportSize = 0;    // bits per field
    int64_t reportCount = 0;
    int reportId = 0;
};

// Caps the bit totals: a hostile descriptor must not overflow them. A field
// larger than this is no report a device can send; it ends the parse.
constexpr int64_t MaxBits = int64_t{1} << 24;

int BytesOf(const std::map<int, int64_t>& bitsById)
{
    int64_t largest = 0;
    for (const auto& [id, bits] : bitsById) largest = std::max(largest, bits);
    if (bitsById.empty()) return 0;
    return static_cast<int>((largest + 7) / 8) + 1;   // + the report ID byte
}

} // namespace

ReportLengths ReportLengthsFromDescriptor(const uint8_t* descriptor, int size)
{
    std::map<int, int64_t> inputBits;
    std::map<int, int64_t> outputBits;
    Globals g;
    std::vector<Globals> stack;

    int pos = 0;
    while (descriptor && pos < size) {
        const uint8_t prefix = descriptor[pos];
        if (prefix == 0xFE) {   // long item: size, tag, data
            if (pos + 2 >= size) break;
            pos += 3 + descriptor[pos + 1];
            continue;
        }
        const int dataSize = (prefix & 3) == 3 ? 4 : (prefix & 3);
        if (pos + 1 + dataSize > size) break;
        uint32_t value = 0;
        for (int i = 0; i < dataSize; ++i) value |= static_cast<uint32_t>(descriptor[pos + 1 + i]) << (8 * i);
        const int type = (prefix >> 2) & 3;
        const int tag = prefix >> 4;
        pos += 1 + dataSize;

        if (type == 0) {   // main
            if (tag == 8 || tag == 9) {
                // Size and count are 32-bit device values each: their product
                // is taken only once both are known to be small.
                if (g.reportSize > MaxBits || g.reportCount > MaxBits || g.reportSize * g.reportCount > MaxBits) break;
                auto& bits = (tag == 8 ? inputBits : outputBits)[g.reportId];
                bits = std::min(MaxBits, bits + g.reportSize * g.reportCount);
            }
        } else if (type == 1) {   // global
            switch (tag) {
            case 7: g.reportSize = value; break;
            case 8: g.reportId = static_cast<int>(value); break;
            case 9: g.reportCount = value; break;
            case 10: if (stack.size() < 32) stack.push_back(g); break;
            case 11: if (!stack.empty()) { g = stack.back(); stack.pop_back(); } break;
            default: break;
            }
        }
    }
    return {BytesOf(inputBits), BytesOf(outputBits)};
}
