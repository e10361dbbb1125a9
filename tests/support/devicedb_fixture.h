#pragma once
// Generated device databases (*_settings.db3) and their side files
// (*_version_control.ini, double.ini, parallel_table.ini) for tests.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

struct FixtureFirmware {
    QString version;
    QByteArray image;   // the `bootloader` blob; any bytes
};

struct FixtureHardware {
    QString name;
    // Oldest first: later rows get larger keys, so the list shows them first.
    QList<FixtureFirmware> firmware;
};

struct FixtureModel {
    QString title;
    QList<FixtureHardware> hardware;
};

struct FixtureDatabase {
    QList<FixtureModel> models;
    bool withDbVersion = true;
    QString dbVersionName = QStringLiteral("2024-03-18");
};

// Firmware rows for the given versions, each with a small image naming its version.
QList<FixtureFirmware> FixtureVersions(const QStringList& versions);

// Writes a device database at `path`, replacing any file there. Software keys
// count up across the whole database in the order given.
bool WriteDeviceDatabase(const QString& path, const FixtureDatabase& db, QString* error = nullptr);
// A valid SQLite file that holds none of the device tables.
bool WriteForeignDatabase(const QString& path, QString* error = nullptr);

// The companion version INI of a device database.
class VersionControlFixture {
public:
    // Appends the next batch (1, 2, ...) to the section "<model> <hardware>".
    // Versions in `betaFlagged` get verBeta = 1, the others 0; `down` and `up`
    // are written when not empty.
    VersionControlFixture& AddBatch(const QString& model, const QString& hardware, const QStringList& versions,
                                    const QStringList& betaFlagged = {}, const QString& down = {},
                                    const QString& up = {});
    // Release note "chs"/"eng" + version + "_readme".
    VersionControlFixture& SetReadme(const QString& model, const QString& hardware, const QString& language,
                                     const QString& version, const QString& text);
    // Any other entry, written as given.
    VersionControlFixture& Set(const QString& section, const QString& key, const QString& value);

    QByteArray ToBytes() const;
    bool Save(const QString& path) const;

private:
    struct Entry {
        QString section;
        QString key;
        QString value;
    };
    void Put(const QString& section, const QString& key, const QString& value);
    QList<Entry> m_entries;
    QMap<QString, int> m_batches;
};

// double.ini naming the given hardware texts as sections.
bool WriteDoubleIni(const QString& folder, const QStringList& hardware);
// parallel_table.ini: hardware text -> the controller name to show.
bool WriteParallelTable(const QString& folder, const QList<QPair<QString, QString>>& names);
// version_control.xml with the given database version.
bool WriteVersionXml(const QString& folder, const QString& databaseVersion,
                     const QString& rootElement = QStringLiteral("VersionControl"));
