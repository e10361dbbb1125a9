/*
 * Turns a help index into help text, and a help text into a plan for the context help pane.
 * HelpText sends indexes 0..79 and 99 to the definition callback, and 100..105 to keys of section
 * common in the language file. PlanHelp keeps a text without ";;" as the pane text. Otherwise it
 * treats each entry of the ";;" list as a file under the help folder and classifies it by
 * extension and by whether it exists and opens. Text-file contents and unusable paths are joined
 * into the pane text in list order, and the last readable page becomes the web view's page.
 */
#include "helptext.h"

#include "utils.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

const QString kCommon = QStringLiteral("common");

QString CommonText(const IniFile& lang, bool chinese, const QString& name)
{
    // Keys are the language prefix followed by the name, so Chinese with name "calc_help" reads
    // key "chscalc_help"; a missing key gives the empty default.
    return lang.ReadString(kCommon, (chinese ? QStringLiteral("chs") : QStringLiteral("eng")) + name, QString());
}

// The extension of the path's last component with its dot ("" without one).
QString Extension(const QString& path)
{
    // Looks for both slash kinds, so a dot in a folder name is not taken: "a.b/readme" has its
    // last dot before the slash and gives "".
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > slash ? path.mid(dot) : QString();
}

// A device text put into a file name must not lead out of the help folder.
bool SafeInFileName(const QByteArray& text)
{
    // Each unsafe form is rejected outright, with no attempt to clean the text.
    return !text.contains('/') && !text.contains('\\') && !text.contains("..") && !text.contains('\0');
}

// Replaces the device-text markers; false when a marker present would take an
// unsafe device text.
bool ReplaceMarkers(QString& name, const QByteArray& model, const QByteArray& hardware,
                    const QByteArray& firmware)
{
    const struct {
        const char* marker;
        const QByteArray& text;
    } markers[] = {{"[E]", model}, {"[H]", hardware}, {"[F]", firmware}};
    // Every marker present is checked before any is replaced, so a refused name is left wholly
    // unreplaced. A marker absent from the name never refuses it, even when its device text is
    // unsafe.
    for (const auto& m : markers)
        if (name.contains(QLatin1String(m.marker)) && !SafeInFileName(m.text)) return false;
    // Example: "manual_[E].htm" with model "X1" becomes "manual_X1.htm"; the texts are converted
    // from the local 8-bit encoding.
    for (const auto& m : markers) name.replace(QLatin1String(m.marker), QString::fromLocal8Bit(m.text));
    return true;
}

bool CanRead(const QString& path)
{
    QFile f(path);
    // Only tests that the file opens; the QFile closes it when it goes out of scope.
    return f.open(QIODevice::ReadOnly);
}

// A text file as lines joined by line breaks; a byte-order mark picks the
// encoding, otherwise the system's.
bool ReadTextFile(const QString& path, QString* text)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = f.readAll();
    // A read error counts as unreadable, so the caller marks the entry Missing instead of showing
    // partial text.
    if (f.error() != QFileDevice::NoError) return false;
    QStringDecoder decoder(QStringConverter::encodingForData(bytes).value_or(QStringConverter::System));
    QString all = decoder.decode(bytes);
    // CR LF is replaced first so that it becomes one line break, not two; a lone CR is then made a
    // line break too.
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    // One trailing line break is dropped so that joining the parts with "\n" adds no empty line
    // after a file.
    if (all.endsWith(u'\n')) all.chop(1);
    *text = all;
    return true;
}

} // namespace

QString HelpText(int index, const DefinitionHelp& definitionHelp, bool chinese, bool lcdProgramCard,
                 const IniFile& lang)
{
    // A missing callback gives the empty text, the same as a definition that has no help.
    if ((index >= 0 && index <= 79) || index == 99) return definitionHelp ? definitionHelp(index, chinese) : QString();
    static const char* const upgradeHelp[] = {"upgrade_controller_help", "upgrade_hardware_help",
                                              "upgrade_firmware_help", "upgrade_version_help"};
    if (index >= 100 && index <= 103) {
        // Indexes 100..103 map in order onto the array: 101 gives "upgrade_hardware_help", or
        // "lcd_upgrade_hardware_help" when the LCD card is checked.
        const QString name = QString::fromLatin1(upgradeHelp[index - 100]);
        return CommonText(lang, chinese, lcdProgramCard ? QStringLiteral("lcd_") + name : name);
    }
    if (index == 104) return CommonText(lang, chinese, QStringLiteral("calc_help"));
    if (index == 105) return CommonText(lang, chinese, QStringLiteral("setting_suggestion"));
    // Negative indexes, 80..98 and anything above 105 fall through to the empty text.
    return QString();
}

bool HelpPlan::HasPictures() const
{
    for (const HelpPart& p : parts)
        if (p.kind == HelpPartKind::Picture) return true;
    return false;
}

HelpPlan PlanHelp(const QString& helpText, const QString& helpFolder, const QByteArray& model,
                  const QByteArray& hardware, const QByteArray& firmware)
{
    HelpPlan plan;
    // A text without ";;" is plain help: the plan holds only the pane text, with no parts and no
    // page.
    if (!helpText.contains(QStringLiteral(";;"))) {
        plan.paneText = helpText;
        return plan;
    }
    plan.isFileList = true;
    // The folder gets a slash only when it lacks one, so "help" and "help/" give the same paths.
    const QString folder = helpFolder.endsWith(u'/') ? helpFolder : helpFolder + u'/';
    QStringList pieces;
    for (const QString& entry : SplitText(QStringLiteral(";;"), helpText, 0)) {
        HelpPart part;
        QString name = entry;
        const QString ext = Extension(folder + name);
        // Extension matches are exact, so an entry ending in ".PNG" takes the text-file branch.
        const bool page = ext == QLatin1String(".htm") || ext == QLatin1String(".html");
        const bool picture =
            ext == QLatin1String(".gif") || ext == QLatin1String(".png") || ext == QLatin1String(".jpg");
        // Markers are replaced only in page names; a refused page keeps its unreplaced path, which
        // goes into the pane text.
        if (page && !ReplaceMarkers(name, model, hardware, firmware)) {
            part.kind = HelpPartKind::Refused;
            part.path = folder + entry;
            pieces << part.path;
            plan.parts.push_back(part);
            continue;
        }
        part.path = folder + name;
        QString text;
        // A directory or a path that does not exist is Missing before any read is tried.
        if (!QFileInfo(part.path).isFile()) {
            part.kind = HelpPartKind::Missing;
        } else if (picture || page) {
            part.kind = CanRead(part.path) ? (picture ? HelpPartKind::Picture : HelpPartKind::Page)
                                           : HelpPartKind::Missing;
        } else {
            part.kind = ReadTextFile(part.path, &text) ? HelpPartKind::TextFile : HelpPartKind::Missing;
        }
        switch (part.kind) {
        // Each readable page overwrites pagePath, so when a list names several pages the last one
        // is shown.
        case HelpPartKind::Page: plan.pagePath = part.path; break;
        case HelpPartKind::TextFile: pieces << text; break;
        // Pictures add nothing to the pane text, since they are drawn separately in the pane.
        case HelpPartKind::Missing: pieces << part.path; break;
        case HelpPartKind::Picture:
        case HelpPartKind::Refused: break;
        }
        plan.parts.push_back(part);
    }
    plan.paneText = pieces.join(u'\n');
    return plan;
}

QString HelpDocumentPath(const QString& programFolder, bool chinese)
{
    // Example: "/opt/tool" and "/opt/tool/" both give "/opt/tool/help/help.htm" in English.
    const QString folder = programFolder.endsWith(u'/') ? programFolder : programFolder + u'/';
    return folder + (chinese ? QStringLiteral("help/help_gb.htm") : QStringLiteral("help/help.htm"));
}
