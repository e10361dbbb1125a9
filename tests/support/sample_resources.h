#pragma once
// The sample device database and side files shipped in resources/, so the
// program run with the simulated devices shows a firmware list. Written by
// escdesk_make_sample_resources; a test checks the shipped copies against it.

#include <QString>
#include <QStringList>

inline constexpr char SampleDatabaseName[] = "escdesk_settings.db3";
inline constexpr char SampleDatabaseVersion[] = "2024-03-18";
// Bytes of the two parts of every sample firmware image.
constexpr int SampleDriverSize = 128;
constexpr int SampleFirmwareSize = 2176;

// The file names WriteSampleResources writes into a folder.
QStringList SampleResourceFiles();
bool WriteSampleResources(const QString& folder, QString* error = nullptr);
