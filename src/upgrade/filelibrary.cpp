#include "filelibrary.h"

#include "devlink/frames.h"
#include "shell/boundedfile.h"
#include "shell/utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <sys/stat.h>

namespace filelibrary {

namespace {

QString CanonicalFolder(const QString& folder) { return QFileInfo(folder).canonicalFilePath(); }

bool IsInside(const QString& canonicalFolder, const QString& canonicalPath)
{
    return !canonicalFolder.isEmpty() && canonicalPath.startsWith(canonicalFolder + QLatin1Char('/'));
}

// The card pads the query's name field with blanks and cannot tell a name
// ending in one from the name without it; a cut name could stand for
// another file too.
bool CardCanHold(const QString& name)
{
    const QByteArray bytes = name.toLocal8Bit();
    return !bytes.isEmpty() && bytes.size() <= MaxLibraryNameBytes && !bytes.endsWith(' ');
}

// What keeps an entry of the folder from being sent; nothing for one of the
// library's own files. Only names and file types are looked at: nothing is
// opened here.
std::optional<SkipReason> EntryProblem(const QString& canonicalFolder, const QString& path)
{
    if (!CardCanHold(LibraryName(path))) return SkipReason::Unholdable;
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();   // empty when the link leads nowhere
        if (target.isEmpty()) return SkipReason::NotRegular;
        if (!IsInside(canonicalFolder, target)) return SkipReason::OutsideFolder;
    }
    // One that cannot be looked at is left to the read, which says why.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode)) return SkipReason::NotRegular;
    return std::nullopt;
}

QString RefusalOf(const BoundedFile& read, const QString& shown)
{
    switch (read.status) {
    case BoundedFile::Status::Ok: break;
    case BoundedFile::Status::NotRegular: return QStringLiteral("Not a regular file: ") + shown;
    case BoundedFile::Status::TooLarge: return QStringLiteral("File too large: ") + shown;
    case BoundedFile::Status::Unreadable: return QStringLiteral("Cannot read file: ") + shown;
    }
    return {};
}

} // namespace

QString LibraryName(const QString& path) { return QFileInfo(path).completeBaseName(); }

QStringList ListLibraryFiles(const QString& folder, std::vector<SkippedEntry>* skipped)
{
    const QDir dir(folder);
    if (!dir.exists()) return {};
    const QString canonical = CanonicalFolder(folder);
    // Every kind of entry, so that what is left out can be said.
    const QStringList names = dir.entryList({QStringLiteral("*.ini")},
                                            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                            QDir::Name);
    QStringList files;
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        if (const auto problem = EntryProblem(canonical, path))
            skipped->push_back({name, *problem});
        else
            files << path;
    }
    return files;
}

QString ReadLibraryFiles(const QString& folder, const QStringList& paths, std::vector<LibraryFile>* files,
                         std::vector<SkippedEntry>* skipped)
{
    files->clear();
    const QString canonical = CanonicalFolder(folder);
    std::vector<LibraryFile> read;
    for (const QString& path : paths) {
        const QString shown = QFileInfo(path).fileName();
        if (const auto problem = EntryProblem(canonical, path)) {
            skipped->push_back({shown, *problem});
            continue;
        }
        LibraryFile f;
        f.path = path;
        f.name = LibraryName(path);
        f.nameBytes = f.name.toLocal8Bit();
        // The type is judged again on the open file: a FIFO put in its place
        // since is left out, never waited on.
        const BoundedFile file = ReadBoundedFile(path, MaxLibraryFileSize);
        if (file.status == BoundedFile::Status::NotRegular) {
            skipped->push_back({shown, SkipReason::NotRegular});
            continue;
        }
        if (const QString refusal = RefusalOf(file, shown); !refusal.isEmpty()) return refusal;
        if (file.bytes.isEmpty()) return QStringLiteral("Empty file: ") + shown;
        f.bytes = file.bytes;
        read.push_back(std::move(f));
    }
    *files = std::move(read);
    return {};
}

Config ReadConfig(const QString& folder)
{
    Config config;
    const QString shown = QString::fromLatin1(ConfigFileName);
    const QString path = QDir(folder).filePath(shown);
    // Anything else that is no regular file (missing, a FIFO, a link that
    // leads nowhere) is refused by the read, judged on the open file.
    if (EntryProblem(CanonicalFolder(folder), path) == SkipReason::OutsideFolder) {
        config.refusal = QStringLiteral("Link leading outside the Lcd folder: ") + shown;
        return config;
    }
    const BoundedFile file = ReadBoundedFile(path, MaxLibraryFileSize);
    config.refusal = RefusalOf(file, shown);
    if (config.refusal.isEmpty()) config.ini = IniFile::FromBytes(file.bytes);
    return config;
}

QByteArray CardVersionText(const QString& version) { return Utf8Prefix(version, MaxVersionBytes).trimmed(); }

QString AvailableVersion(const IniFile& config)
{
    return QString::fromUtf8(
        CardVersionText(config.ReadString(QLatin1String(CommonSection), QStringLiteral("version"), QString())));
}

bool IsForced(const IniFile& config, const QString& name)
{
    return name.compare(QLatin1String(CommonSection), Qt::CaseInsensitive) != 0 && config.SectionExists(name);
}

} // namespace filelibrary
