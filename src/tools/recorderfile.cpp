/*
 * Turns the bytes of a recorder file into samples and statistic texts. The size is checked first,
 * then the INI text is parsed and its count key decides how many numbered samples are read, each a
 * rpm, voltage and current entry. A voltage or current that does not parse, or lies beyond single
 * precision, reads as 0.
 */
#include "recorderfile.h"

#include "shell/inifile.h"
#include "shell/utils.h"

#include <cmath>
#include <limits>

const std::array<const char*, 9> RecorderStatisticKeys = {
    "rpmmin",     "rpmmax",     "rpmavg",      //
    "voltagemin", "voltagemax", "voltageavg",  //
    "currentmin", "currentmax", "currentavg",
};

namespace {

const QString kSetup = QStringLiteral("setup");

// A number beyond single precision has no value to show: like any text
// that is not a number, it reads as 0.
float ReadSingle(const IniFile& ini, const QString& key)
{
    double v = 0;
    if (!ParseDefinitionDecimal(ini.ReadString(kSetup, key, QString()), &v) || !std::isfinite(v) ||
        std::fabs(v) > std::numeric_limits<float>::max())
        return 0;
    return static_cast<float>(v);
}

} // namespace

RecorderFile ReadRecorderFile(const QByteArray& file)
{
    RecorderFile r;
    if (file.size() > MaxRecorderFileSize) {
        r.status = RecorderFile::Status::TooLarge;
        return r;
    }
    const IniFile ini = IniFile::FromBytes(file);
    // A missing count reads as 1, which means no samples.
    const int count = ini.ReadInteger(kSetup, QStringLiteral("count"), 1);
    // Compared without subtracting: a count of INT_MIN is a file without samples.
    if (count > MaxRecorderSamples + 1) {
        r.status = RecorderFile::Status::TooManySamples;
        return r;
    }
    // A count of 1 or less leaves the vector empty and the loop below does nothing; a count of 4
    // fills samples 1 to 3 into indexes 0 to 2.
    if (count > 1) r.samples.resize(static_cast<size_t>(count - 1));
    for (int i = 1; i < count; ++i) {
        RecorderSample& s = r.samples[static_cast<size_t>(i - 1)];
        const QString n = QString::number(i);
        s.rpm = ini.ReadInteger(kSetup, QStringLiteral("rpm") + n, 0);
        s.voltage = ReadSingle(ini, QStringLiteral("voltage") + n);
        s.current = ReadSingle(ini, QStringLiteral("current") + n);
    }
    // The statistics stay raw text, so a missing key gives an empty cell.
    for (size_t k = 0; k < RecorderStatisticKeys.size(); ++k)
        r.statistics[k] = ini.ReadString(kSetup, QString::fromLatin1(RecorderStatisticKeys[k]), QString());
    return r;
}

QStringList RecorderRowTexts(int i, const RecorderSample& sample)
{
    return {QString::number(i), QString::number(sample.rpm), FormatFixed(sample.voltage, 2),
            FormatFixed(sample.current, 2)};
}
