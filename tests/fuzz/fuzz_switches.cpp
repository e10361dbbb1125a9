// The switch file config.dat: Base64 of a JSON object.

#include "fuzzsupport.h"

#include "shell/featureswitches.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    FeatureSwitches switches = DefaultFeatureSwitches;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // A file that fails leaves every switch at its default.
    if (!ReadFeatureSwitches(bytes, switches) && switches != DefaultFeatureSwitches) std::abort();
    return 0;
}
