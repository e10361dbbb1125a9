#pragma once
// Report lengths from a HID report descriptor, the way the enumeration
// records of the program's HID library carry them: the largest input and
// output report in bytes with the report ID byte included.

#include <cstdint>

struct ReportLengths {
    int input = 0;    // 0 when the descriptor declares no such report
    int output = 0;
};

// A malformed or truncated descriptor yields what was read up to the fault.
ReportLengths ReportLengthsFromDescriptor(const uint8_t* descriptor, int size);
