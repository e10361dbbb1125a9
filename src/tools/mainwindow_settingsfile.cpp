// File menu: export the settings on the pages into a text file, and import
// such a file back into the pages. Neither talks to the device.

#include "shell/mainwindow.h"

#include "params/definition.h"
#include "shell/uiservice.h"
#include "tools/settingsfile.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString kCommon = QStringLiteral("common");

} // namespace

bool TfrmInterface::SettingsFileBusy() const
{
    // A set-up, a transfer or an upgrade owns the pages until it ends.
    return m_connecting || m_hSending || m_upgrading;
}

SettingsFileDevice TfrmInterface::SettingsDevice() const
{
    // Offline, the model is the chosen model's section and the other texts are empty.
    return SettingsFileDevice{QString::fromLocal8Bit(m_escInfo.model), QString::fromLocal8Bit(m_escInfo.hardware),
                              QString::fromLocal8Bit(m_escInfo.firmware)};
}

void TfrmInterface::Export1Click()
{
    if (SettingsFileBusy() || m_definition->tabCount < 1) return;
    QString path = Ui().SaveFileName(this, Export1->text().remove(u'&'), QString(),
                                     QStringLiteral("TXT Config File (*.txt)"));
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".txt");

    const SharedIni lang = LangIni();
    ChoiceLayout layout;
    layout.columnWidth = lang->ReadInteger(kCommon, QStringLiteral("colwidth"), 30);
    layout.columns = lang->ReadInteger(kCommon, QStringLiteral("colnumber"), 3);
    const QByteArray text = SettingsExportText(Surface(), *m_definition, SettingsDevice(), layout);

    // Written beside the target and renamed over it once complete: a failed
    // write leaves no partial file and an earlier file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        ShowMessageText(LangText(QStringLiteral("export_fail"), QStringLiteral("The settings file could not be written: %1"))
                            .arg(file.errorString()),
                        1);
    }
}

void TfrmInterface::Import1Click()
{
    if (SettingsFileBusy()) return;
    const QString path = Ui().OpenFileName(this, Import1->text().remove(u'&'), QString(),
                                           QStringLiteral("INI File (*.txt)"));
    if (path.isEmpty()) return;

    QFile file(path);
    const QString cannotRead = LangText(QStringLiteral("import_read_fail"), QStringLiteral("The file could not be read: %1"));
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessageText(cannotRead.arg(file.errorString()), 1);
        return;
    }
    // A file larger than any settings file is not read into memory.
    const SettingsImport import =
        file.size() > MaxSettingsFileSize
            ? SettingsImport{SettingsImport::Status::TooLarge, {}, {}}
            : ReadSettingsImport(file.readAll(), Surface(), *m_definition, SettingsDevice());
    if (file.error() != QFileDevice::NoError) {
        ShowMessageText(cannotRead.arg(file.errorString()), 1);
        return;
    }
    switch (import.status) {
    case SettingsImport::Status::Ok:
        break;
    case SettingsImport::Status::OtherDevice:
        ShowMessageText(LangText(QStringLiteral("importerror"), QStringLiteral("can't import differ version's setting")), 1);
        return;
    case SettingsImport::Status::Invalid:
        ShowMessageText(LangText(QStringLiteral("import_invalid"),
                                 QStringLiteral("The settings file was not imported: the value of \"%1\" is not valid."))
                            .arg(import.key),
                        1);
        return;
    case SettingsImport::Status::TooLarge:
        ShowMessageText(LangText(QStringLiteral("import_too_large"),
                                 QStringLiteral("The file is too large to be a settings file.")),
                        1);
        return;
    }

    // The values are set as if chosen on the pages, but by the program: no
    // editor opens for a custom curve (its table is set right after), no
    // question is asked, the settings mode does not rebuild the pages, and
    // the poll timer stands back until all is set.
    m_hSending = true;
    m_userClicked = false;
    SetMainWindowEnabled(false);
    ApplySettingsImport(Surface(), import);
    m_userClicked = false;
    m_hSending = false;
    SetMainWindowEnabled(true);
}
