/*
 * Reads the installed database version from version_control.xml in a program folder and builds the
 * display texts for it. GetXMLDBVersion opens the file and passes it to ReadDatabaseVersion, which
 * walks from the document element to Database and then to Version with FindChild. It reads on to
 * the end of the file, so a malformed tail still yields an error. Failures come back as text
 * prefixed with the path; an empty text means success. EnglishDatabaseDate reorders a
 * year-month-day text, and DatabaseVersionLabel puts a caption before the raw or reordered version
 * depending on the language flag.
 */
#include "versionfile.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <exception>

namespace {

// Moves the reader to the next child element of the current element named
// `name`; false at the end of the current element.
bool FindChild(QXmlStreamReader& xml, const QString& name)
{
    // readNextStartElement stops at the end tag of the current element. skipCurrentElement jumps
    // over a non-matching child's whole subtree, so only direct children are compared with the
    // name.
    while (xml.readNextStartElement()) {
        if (xml.name() == name) return true;
        xml.skipCurrentElement();
    }
    return false;
}

// Returns an error text, empty on success. *version is written only when the whole file parsed
// without error.
QString ReadDatabaseVersion(QFile& file, QString* version)
{
    QXmlStreamReader xml(&file);
    // The document element's name is never checked; only its children are searched.
    if (!xml.readNextStartElement())
        return xml.hasError() ? xml.errorString() : QStringLiteral("The file holds no document element.");
    if (!FindChild(xml, QStringLiteral("Database")))
        return xml.hasError() ? xml.errorString() : QStringLiteral("Element \"Database\" not found.");
    if (!FindChild(xml, QStringLiteral("Version")))
        return xml.hasError() ? xml.errorString() : QStringLiteral("Element \"Database/Version\" not found.");
    // With IncludeChildElements, markup nested inside Version is flattened into the text instead
    // of raising a parse error.
    const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
    // The rest must be well formed too: a damaged file yields no version.
    while (!xml.atEnd()) xml.readNext();
    // The reading loop above stops at the first error, so a fault anywhere after Version still
    // discards the version text already read.
    if (xml.hasError()) return xml.errorString();
    *version = text;
    return {};
}

} // namespace

QString GetXMLDBVersion(const QString& programFolder, QString* databaseVersion)
{
    const QString path = QDir(programFolder).filePath(QStringLiteral("version_control.xml"));
    // Any exception thrown while opening or parsing is turned into a returned text, so the caller
    // always gets a string.
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("Cannot open %1: %2").arg(path, file.errorString());
        QString version;
        const QString error = ReadDatabaseVersion(file, &version);
        if (!error.isEmpty()) return QStringLiteral("%1: %2").arg(path, error);
        // With a null databaseVersion, the call only checks that the file holds a readable
        // version.
        if (databaseVersion) *databaseVersion = version;
        return {};
    } catch (const std::exception& e) {
        return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return QStringLiteral("%1: reading failed.").arg(path);
    }
}

QString EnglishDatabaseDate(const QString& databaseVersion)
{
    const qsizetype dash = databaseVersion.indexOf(QLatin1Char('-'));
    // With no dash, indexOf gives -1 and mid starts at 0, so the first five characters are taken.
    // A short text simply yields shorter pieces, because mid and left stop at the end of the
    // string.
    return databaseVersion.mid(dash + 1, 5) + QLatin1Char('-') + databaseVersion.left(4);
}

QString DatabaseVersionLabel(const QString& caption, const QString& databaseVersion, bool chinese)
{
    return caption + QLatin1Char(' ') + (chinese ? databaseVersion : EnglishDatabaseDate(databaseVersion));
}
