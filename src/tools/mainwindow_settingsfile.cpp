// File menu: export the settings on the pages into a text file, and import
// such a file back into the pages. Neither talks to the device.

#include "shell/mainwindow.h"

#include "params/definition.h"
#include "shell/boundedfile.h"
#include "shell/uiservice.h"
#include "shell/utils.h"
#include "shell/widgets.h"
#include "tools/settingsfile.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTextBrowser>

#include <map>
#include <variant>

namespace {

const QString kCommon = QStringLiteral("common");

// Everything the parameter pages show, by control name, so that pages
// rebuilt from the same image can be put back exactly as they were (edits
// not yet written included).
class PagesSnapshot {
public:
    explicit PagesSnapshot(const std::array<QWidget*, 15>& pages)
    {
        ForEachControl(pages, [this](QWidget* w) { m_controls[w->objectName()] = Take(w); });
    }

    void RestoreInto(const std::array<QWidget*, 15>& pages) const
    {
        ForEachControl(pages, [this](QWidget* w) {
            const auto it = m_controls.find(w->objectName());
            if (it != m_controls.end()) Put(w, it->second);
        });
    }

private:
    struct ComboState {
        QStringList items;
        int index = -1;
    };
    struct SpinState {
        double minimum = 0;
        double maximum = 0;
        double value = 0;
    };
    struct Control {
        bool disabled = false;
        bool hidden = false;
        std::variant<std::monostate, ComboState, SpinState, int, QString> state;   // int: track position
    };

    template <class F>
    static void ForEachControl(const std::array<QWidget*, 15>& pages, F visit)
    {
        for (size_t n = 2; n <= 7; ++n)
            if (QWidget* page = pages[n])
                for (QWidget* w : page->findChildren<QWidget*>())
                    if (!w->objectName().isEmpty()) visit(w);
    }

    static Control Take(QWidget* w)
    {
        Control c;
        c.disabled = w->testAttribute(Qt::WA_ForceDisabled);
        c.hidden = w->isHidden();
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            ComboState s;
            for (int i = 0; i < combo->count(); ++i) s.items << combo->itemText(i);
            s.index = combo->currentIndex();
            c.state = s;
        } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(w)) {
            c.state = SpinState{spin->minimum(), spin->maximum(), spin->value()};
        } else if (auto* bar = qobject_cast<TTrackBar*>(w)) {
            c.state = bar->QSlider::value();
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            c.state = edit->text();
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            c.state = label->text();
        }
        return c;
    }

    // No handler runs: the snapshot already holds what the handlers made.
    static void Put(QWidget* w, const Control& c)
    {
        const QSignalBlocker block(w);
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && std::holds_alternative<ComboState>(c.state)) {
            const ComboState& s = std::get<ComboState>(c.state);
            combo->clear();
            combo->addItems(s.items);
            combo->setCurrentIndex(s.index);
        } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(w); spin && std::holds_alternative<SpinState>(c.state)) {
            const SpinState& s = std::get<SpinState>(c.state);
            spin->setRange(s.minimum, s.maximum);
            spin->setValue(s.value);
        } else if (auto* bar = qobject_cast<TTrackBar*>(w); bar && std::holds_alternative<int>(c.state)) {
            bar->QSlider::setValue(std::get<int>(c.state));
        } else if (auto* edit = qobject_cast<QLineEdit*>(w); edit && std::holds_alternative<QString>(c.state)) {
            edit->setText(std::get<QString>(c.state));
        } else if (auto* label = qobject_cast<QLabel*>(w); label && std::holds_alternative<QString>(c.state)) {
            label->setText(std::get<QString>(c.state));
        }
        w->setEnabled(!c.disabled);
        w->setHidden(c.hidden);
    }

    std::map<QString, Control> m_controls;
};

// `"Throttle Rate" (11)`, or the key alone when its item has no caption.
QString KeyText(const QString& key, const QString& item, bool chinese)
{
    const QString open = chinese ? QStringLiteral("“") : QStringLiteral("\"");
    const QString close = chinese ? QStringLiteral("”") : QStringLiteral("\"");
    if (item.isEmpty()) return open + key + close;
    return open + item + close + (chinese ? QStringLiteral("（") : QStringLiteral(" (")) + key +
           (chinese ? QStringLiteral("）") : QStringLiteral(")"));
}

// A limit as a user reads it (a step of 0.2 may be held as 0.19999...).
QString Figure(double v) { return FormatShortest(RoundDecimal(v, 6)); }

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
    // A file the import would refuse is not written at all.
    if (text.size() > MaxSettingsFileSize) {
        ShowMessageText(LangText(QStringLiteral("export_too_large"),
                                 QStringLiteral("The settings file was not written: it would take %1 KB, more than "
                                                "an import reads (%2 KB)."))
                            .arg((text.size() + 1023) / 1024)
                            .arg(MaxSettingsFileSize / 1024),
                        1);
        return;
    }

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

    const std::optional<QByteArray> bytes = ReadChosenFile(
        path, MaxSettingsFileSize,
        {QStringLiteral("import_not_file"),
         QStringLiteral("The settings file was not imported: \"%1\" is not a regular file."),
         QStringLiteral("import_too_large"), QStringLiteral("The file is too large to be a settings file."),
         QStringLiteral("import_read_fail"), QStringLiteral("The file could not be read: %1")});
    if (!bytes) return;

    const SettingsSection section = ReadSettingsSection(*bytes, SettingsDevice());
    // The pages go into the file's settings mode first, as the user's own
    // choice of the mode takes them there: the file holds the items of that
    // mode, and those are the items to check and set.
    std::optional<PagesSnapshot> before;
    std::vector<uint8_t> image;
    const ImageLayout layout = m_layout;
    const bool paramError = m_paramError;
    const bool writeEnabled = btnUpdate->isEnabled();
    const bool defaultEnabled = btnDefault->isEnabled();
    const int navigation = ListBox1->ItemIndex();
    int shownPage = 0;
    for (int n = 1; n <= 14; ++n)
        if (!tabLayout[static_cast<size_t>(n)]->isHidden()) shownPage = n;
    const QPoint helpAt = web->pos();
    const bool helpHidden = Panel6->isHidden();
    if (const std::optional<SettingsModeChoice> mode = FileSettingsMode(section, Surface(), *m_definition)) {
        before.emplace(tabLayout);
        image = m_paramImage;
        m_userClicked = true;
        Surface().SetComboIndex(mode->combo, mode->index);
        m_userClicked = false;
    }

    const SettingsImport import = CheckSettingsImport(section, Surface(), *m_definition);
    if (import.status != SettingsImport::Status::Ok) {
        if (before) {
            // Back to the pages as they were: rebuilt in their own mode from
            // the image as it was, then every control as it stood.
            m_paramImage = image;
            m_layout = layout;
            m_hSending = true;
            BuildParameterPages();
            m_hSending = false;
            before->RestoreInto(tabLayout);
            m_paramImage = image;
            m_layout = layout;
            m_paramError = paramError;
            btnUpdate->setEnabled(writeEnabled);
            btnDefault->setEnabled(defaultEnabled);
            ListBox1->SetItemIndex(navigation);
            for (int n = 1; n <= 14; ++n) tabLayout[static_cast<size_t>(n)]->setVisible(n == shownPage);
            web->move(helpAt);
            Panel6->setHidden(helpHidden);
        }
        ShowImportRefusal(import);
        return;
    }

    // The values are set as if chosen on the pages, but by the program: no
    // editor opens for a custom curve (its table is set right after), no
    // question is asked, the settings mode does not rebuild the pages again,
    // and the poll timer stands back until all is set.
    m_hSending = true;
    m_userClicked = false;
    SetMainWindowEnabled(false);
    ApplySettingsImport(Surface(), import);
    m_userClicked = false;
    m_hSending = false;
    SetMainWindowEnabled(true);
}

std::optional<QByteArray> TfrmInterface::ReadChosenFile(const QString& path, qint64 cap, const ChosenFileTexts& texts)
{
    BoundedFile file = ReadBoundedFile(path, cap);
    switch (file.status) {
    case BoundedFile::Status::Ok:
        return std::move(file.bytes);
    case BoundedFile::Status::NotRegular:
        // A folder chosen by its path ends in a separator: its own name, not an empty one.
        ShowMessageText(LangText(texts.notRegularKey, texts.notRegular).arg(QFileInfo(QDir::cleanPath(path)).fileName()),
                        1);
        break;
    case BoundedFile::Status::TooLarge:
        ShowMessageText(LangText(texts.tooLargeKey, texts.tooLarge), 1);
        break;
    case BoundedFile::Status::Unreadable:
        ShowMessageText(LangText(texts.unreadableKey, texts.unreadable).arg(file.error), 1);
        break;
    }
    return std::nullopt;
}

void TfrmInterface::ShowImportRefusal(const SettingsImport& import)
{
    QString text;
    switch (import.status) {
    case SettingsImport::Status::Ok:
        return;
    case SettingsImport::Status::TooLarge:
        text = LangText(QStringLiteral("import_too_large"), QStringLiteral("The file is too large to be a settings file."));
        break;
    case SettingsImport::Status::OtherDevice:
        text = LangText(QStringLiteral("importerror"), QStringLiteral("can't import differ version's setting"));
        break;
    case SettingsImport::Status::NotText:
        text = LangText(QStringLiteral("import_not_text"),
                        QStringLiteral("The settings file was not imported: its settings are not UTF-8 text."));
        break;
    case SettingsImport::Status::Missing: {
        // A file cut short misses many keys: the first few name them.
        constexpr int kNamed = 5;
        QStringList keys;
        for (qsizetype i = 0; i < import.missing.size() && i < kNamed; ++i)
            keys << KeyText(import.missing[i], import.missingItems.value(i), IsChinese());
        if (import.missing.size() > kNamed) keys << QStringLiteral("…");
        text = LangText(QStringLiteral("import_missing"),
                        QStringLiteral("The settings file was not imported: it has no value for %1."))
                   .arg(keys.join(QStringLiteral(", ")));
        break;
    }
    case SettingsImport::Status::Invalid:
        text = LangText(QStringLiteral("import_invalid"),
                        QStringLiteral("The settings file was not imported: the value of %1 is not valid."))
                   .arg(KeyText(import.key, import.item, IsChinese()));
        break;
    case SettingsImport::Status::OutOfRange:
        text = LangText(QStringLiteral("import_range"),
                        QStringLiteral("The settings file was not imported: the value %1 of %2 is not one it takes "
                                       "(%3 to %4, in steps of %5)."))
                   .arg(import.text, KeyText(import.key, import.item, IsChinese()), Figure(import.minimum),
                        Figure(import.maximum), Figure(import.step));
        break;
    }
    ShowMessageText(text, 1);
}
