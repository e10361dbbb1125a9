// The race setup sheet of the settings report: shown modally, and after OK
// its choices kept in lang.ini for the next report.

#include "shell/mainwindow.h"

#include "shell/programfolder.h"
#include "shell/uiservice.h"
#include "tools/frminput.h"

#include <QComboBox>
#include <QRadioButton>

SetupSheetResult TfrmInterface::RunSetupSheet(const QString& pdfFileName)
{
    SetupSheetResult result;
    auto* sheet = new TfrmInput(this, pdfFileName);
    // The sheet is freed on every way out, also when a hook or handler throws.
    const std::unique_ptr<TfrmInput> owned(sheet);
    if (Ui().ExecModal(sheet) != QDialog::Accepted) return result;
    result.accepted = true;
    result.headerJpeg = sheet->headerJpeg();
    result.panelSize = sheet->panelSize();
    SaveSetupSheetChoices(*sheet);
    return result;
}

void TfrmInterface::SaveSetupSheetChoices(const TfrmInput& sheet)
{
    const QString common = QStringLiteral("common");
    // The copy in use may be held by a definition load on the worker thread:
    // it is never changed in place. A changed copy is saved and then swapped in.
    IniFile lang = *LangIni();
    // A group with no button checked (its stored index lies outside the
    // group) keeps its stored index.
    auto group = [&](const char* key, std::initializer_list<const QRadioButton*> buttons) {
        const QString name = QString::fromLatin1(key);
        const int checked = TfrmInput::CheckedIndex(buttons);
        lang.WriteInteger(common, name, checked >= 0 ? checked : lang.ReadInteger(common, name, 0));
    };
    const auto& rb = sheet.RadioButton;
    lang.WriteInteger(common, QStringLiteral("export_rotor_index"), sheet.eRotor->currentIndex());
    lang.WriteInteger(common, QStringLiteral("export_ecs_index"), sheet.eEcs->currentIndex());
    group("export_track_index", {rb[1], rb[2]});
    group("export_traction_index", {rb[3], rb[4], rb[5]});
    group("export_surface_index", {rb[6], rb[7], rb[8]});
    group("export_type_index", {rb[9], rb[10], rb[11]});

    // Saved whole through a temporary file (never half-written), UTF-8 without a byte-order mark.
    const QString path = ProgramFolder() + QStringLiteral("lang.ini");
    const bool saved = lang.SaveToFile(path);
    {
        QMutexLocker lock(&m_langIniLock);
        m_langIni = std::make_shared<const IniFile>(std::move(lang));
    }
    if (!saved)
        ShowMessageText(LangText(QStringLiteral("export_sheet_fail"),
                                 QStringLiteral("The choices of the setup sheet could not be saved to %1. The report "
                                                "goes on without them."))
                            .arg(path),
                        1);
}
