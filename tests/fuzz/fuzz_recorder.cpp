// A recorder file read as the motor checker opens it, each sample row made
// into its texts.

#include "fuzzsupport.h"

#include "tools/recorderfile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const RecorderFile r = ReadRecorderFile(file);
    if (r.status != RecorderFile::Status::Ok && !r.samples.empty()) std::abort();
    if (r.samples.size() > static_cast<size_t>(MaxRecorderSamples)) std::abort();
    for (size_t i = 0; i < r.samples.size(); ++i)
        if (RecorderRowTexts(static_cast<int>(i + 1), r.samples[i]).size() != 4) std::abort();
    return 0;
}
