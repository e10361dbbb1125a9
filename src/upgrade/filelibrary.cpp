#include "filelibrary.h"

#include "devlink/frames.h"
#include "shell/inifile.h"

#include <QFile>
#include <QFileInfo>

namespace filelibrary {

QString LibraryName(const QString& path) { return QFileInfo(path).completeBaseName(); }

QString ReadLibraryFiles(const QStringList& paths, std::vector<LibraryFile>* files)
{
    files->clear();
    std::vector<LibraryFile> read;
    for (const QString& path : paths) {
        LibraryFile f;
        f.path = path;
        f.name = LibraryName(path);
        f.nameBytes = f.name.toLocal8Bit();
        const QString shown = QFileInfo(path).fileName();
        // A cut name could stand for another file on the card.
        if (f.nameBytes.size() > MaxLibraryNameBytes) return QStringLiteral("File name too long: ") + shown;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("Cannot read file: ") + shown;
        if (file.size() > MaxLibraryFileSize) return QStringLiteral("File too large: ") + shown;
        // One byte more than may go: a file that grew since its size was read is caught too.
        f.bytes = file.read(MaxLibraryFileSize + 1);
        if (file.error() != QFileDevice::NoError) return QStringLiteral("Cannot read file: ") + shown;
        if (f.bytes.size() > MaxLibraryFileSize) return QStringLiteral("File too large: ") + shown;
        if (f.bytes.isEmpty()) return QStringLiteral("Empty file: ") + shown;
        read.push_back(std::move(f));
    }
    *files = std::move(read);
    return {};
}

bool IsForced(const IniFile& config, const QString& name)
{
    return name.compare(QLatin1String(CommonSection), Qt::CaseInsensitive) != 0 && config.SectionExists(name);
}

} // namespace filelibrary
