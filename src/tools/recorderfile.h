#pragma once
// The recorder file: an INI file whose section `setup` holds `count` (the
// number of samples + 1), the samples rpm<i>, voltage<i> and current<i>,
// and nine statistic texts shown as they stand.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// No recording of the motor checker comes near these; a file beyond them is
// refused before anything is allocated for its samples.
constexpr qint64 MaxRecorderFileSize = 16 * 1024 * 1024;
constexpr int MaxRecorderSamples = 100000;

struct RecorderSample {
    int rpm = 0;
    float voltage = 0;   // held in single precision from reading to display
    float current = 0;
};

// The statistic keys in the order of the summary grid: rows RPM, voltage,
// current; columns minimum, maximum, average.
extern const std::array<const char*, 9> RecorderStatisticKeys;

struct RecorderFile {
    enum class Status { Ok, TooLarge, TooManySamples };
    Status status = Status::Ok;
    std::vector<RecorderSample> samples;
    std::array<QString, 9> statistics;   // by RecorderStatisticKeys
};

RecorderFile ReadRecorderFile(const QByteArray& file);

// The four cells of sample row i (1-based): number, rpm, voltage and current
// with two decimals.
QStringList RecorderRowTexts(int i, const RecorderSample& sample);
