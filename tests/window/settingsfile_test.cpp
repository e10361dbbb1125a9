// The File menu's settings export and import through the real window against
// the simulated controllers: a file brings the pages back to what the device
// held, also in a later run; a file for another device changes nothing.

#include "sectionsfixture.h"

#include "params/printers.h"

#include "params/definition.h"
#include "shell/utils.h"
#include "shell/widgets.h"
#include "sim/simcontrol.h"
#include "tools/settingsfile.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <functional>

namespace {

// Returns an empty array both when the file cannot be opened and when it is empty, so the callers'
// isEmpty checks cover a missing export as well as a blank one.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// -1 when equal, else the first offset where the images differ.
qsizetype FirstDifference(const QByteArray& a, const QByteArray& b)
{
    // Only the common length is compared byte by byte; when one image is a prefix of the other,
    // the shorter length is the answer. For example "AB" against "ABC" gives 2, and "AB" against
    // "AB" gives -1.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i]) return i;
    return a.size() == b.size() ? -1 : n;
}

// The controls whose values differ, with both values; empty when none.
std::string Differences(const std::map<QString, QString>& now, const std::map<QString, QString>& expected)
{
    // The result is empty exactly when both maps hold the same names with the same values, which
    // is what the callers compare with "".
    std::string out;
    // The first pass reports each expected control that changed or vanished; a vanished one shows
    // as "(none)".
    for (const auto& [name, value] : expected) {
        const auto it = now.find(name);
        const QString got = it == now.end() ? QStringLiteral("(none)") : it->second;
        if (got != value) out += (name + u'=' + got + QStringLiteral(" instead of ") + value + u'\n').toStdString();
    }
    // The second pass reports controls present now that the expected snapshot lacks, such as
    // controls a rebuild added.
    for (const auto& [name, value] : now)
        if (!expected.count(name)) out += (name + QStringLiteral(" is new\n")).toStdString();
    return out;
}

// Adds the File menu's export and import, the write button, and two snapshots of the pages (a full
// look and the importable values) to the device-section fixture.
class SettingsFileTest : public SectionsFixture {
protected:
    // The same name given here and to WriteSideFile reaches the same file, which the damaged-file
    // cases rely on when they edit an export in place.
    QString Path(const QString& name) { return SideFolder() + name; }

    // The File menu's entries, clicked where they are drawn.
    void Export(const QString& path)
    {
        // The file name is put in place before the menu click so that the entry, once it asks for
        // a file, receives this path.
        ui.fileNames = {path};
        ClickMenu(Window().File1, Window().Export1);
    }
    void Import(const QString& path)
    {
        ui.fileNames = {path};
        ClickMenu(Window().File1, Window().Import1);
    }
    void ClickWrite()
    {
        // A fatal assertion in a helper returns only from the helper; the calling test goes on
        // after the failure is recorded.
        ASSERT_TRUE(Window().btnUpdate->isEnabled());
        QTest::mouseClick(Window().btnUpdate, Qt::LeftButton);
    }

    // Every generated control with all it shows (entries, choice, value,
    // text, enabled, hidden) and the page shown: what a refused import must
    // leave exactly as it was.
    std::map<QString, QString> Look()
    {
        // The keys are control names, so controls with an empty name are skipped; two controls
        // with one name would share an entry.
        std::map<QString, QString> look;
        TfrmInterface& w = Window();
        for (size_t n = 2; n <= 7; ++n) {
            if (!w.tabLayout[n]) continue;
            for (QWidget* c : w.tabLayout[n]->findChildren<QWidget*>()) {
                if (c->objectName().isEmpty()) continue;
                // Every value begins with the enabled and hidden flags, then adds the
                // kind-specific content. For example, a three-entry list on its second entry gives
                // "1 0 A|B|C|1".
                QString v = QStringLiteral("%1 %2 ").arg(c->isEnabled()).arg(c->isHidden());
                if (auto* combo = qobject_cast<QComboBox*>(c)) {
                    for (int i = 0; i < combo->count(); ++i) v += combo->itemText(i) + u'|';
                    v += QString::number(combo->currentIndex());
                } else if (auto* bar = qobject_cast<TTrackBar*>(c)) {
                    v += QString::number(bar->Value());
                } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(c)) {
                    // For spin boxes the range goes in as well as the value, so an import that
                    // altered the range would show as a difference.
                    v += QStringLiteral("%1 %2 %3").arg(spin->minimum()).arg(spin->maximum()).arg(spin->value());
                } else if (auto* edit = qobject_cast<QLineEdit*>(c)) {
                    v += edit->text();
                } else if (auto* label = qobject_cast<QLabel*>(c)) {
                    v += label->text();
                }
                look[c->objectName()] = v;
            }
        }
        // Pages 1 to 14 are all checked, and the last visible one wins, so "(page shown)" records
        // which page the user is looking at.
        for (size_t n = 1; n <= 14; ++n)
            if (w.tabLayout[n]->isVisible()) look[QStringLiteral("(page shown)")] = QString::number(n);
        look[QStringLiteral("(navigation)")] = QString::number(w.ListBox1->ItemIndex());
        // The write button's state belongs to the snapshot because a refused import must leave it
        // as it was.
        look[QStringLiteral("(write)")] = QString::number(w.btnUpdate->isEnabled());
        return look;
    }

    // Everything the pages show that an import may set, by control name.
    std::map<QString, QString> PageState()
    {
        // Unlike Look, only values an import can set go in here, keyed so that a page rebuild with
        // new widgets still compares equal.
        std::map<QString, QString> s;
        // The device pads the name with blanks; the file, read by the INI
        // rules, keeps it without them, and the write pads it again.
        if (auto* name = Control<QLineEdit>(QStringLiteral("eName")))
            s[QStringLiteral("eName")] = name->text().trimmed();
        if (auto* mode = Control<QComboBox>(QStringLiteral("cbMode")))
            s[QStringLiteral("cbMode")] = QString::number(mode->currentIndex());
        // For each item on the pages, its list choice is stored under the list's own name, and its
        // track bar, spin box or text field is stored under "eItem<k>", whichever exists.
        for (const int k : PageItems()) {
            const QString edit = QStringLiteral("eItem%1").arg(k);
            if (QComboBox* c = Combo(k)) s[c->objectName()] = QString::number(c->currentIndex());
            if (auto* bar = Control<TTrackBar>(edit)) s[edit] = QString::number(bar->Value());
            // QString::number prints a double with six significant digits by default, so values
            // that differ only beyond that would compare equal here.
            if (auto* spin = Control<QDoubleSpinBox>(edit)) s[edit] = QString::number(spin->value());
            if (auto* text = Control<QLineEdit>(edit)) s[edit] = text->text();
        }
        return s;
    }

    // Changes a list, a track bar, a custom value and a curve table the user
    // can reach, one of each the pages have (or every one); returns the kinds
    // changed ("list", "track", "custom", "curve").
    QStringList ChangeOneOfEach(bool everyItem = false)
    {
        TfrmInterface& w = Window();
        const VERSION& def = Definition();
        QStringList changed;
        // Without everyItem, a kind is changed only until one change of it has been recorded; with
        // everyItem, every eligible item of that kind changes.
        auto first = [&changed, everyItem](const char* kind) {
            return everyItem || !changed.contains(QLatin1String(kind));
        };
        for (const int k : PageItems()) {
            const ITEM& it = def.items[static_cast<size_t>(k)];
            // Items with a link other than empty or "0", the settings mode and brake force are
            // never touched, so the kinds returned come only from the remaining items.
            if (!it.link.isEmpty() && it.link != QLatin1String("0")) continue;
            if (it.ename == QLatin1String("Settings Mode") || it.ename == QLatin1String("Brake Force")) continue;
            const QString edit = QStringLiteral("eItem%1").arg(k);
            QComboBox* combo = Combo(k);
            // A missing or disabled control makes the loop skip the item without recording its
            // kind, so the next item of that mode can still take the change.
            if (first("track") && (it.mode == 5 || it.mode == 6)) {
                auto* bar = Control<TTrackBar>(edit);
                if (!bar || !bar->isEnabled()) continue;
                // The bar steps up unless that passes its maximum, and steps down otherwise; for
                // example, 100 with step 5 and maximum 100 becomes 95.
                bar->SetValue(bar->Value() + bar->Step() <= bar->Maximum() ? bar->Value() + bar->Step()
                                                                           : bar->Value() - bar->Step());
                changed << QStringLiteral("track");
            } else if (first("custom") && (it.mode == 1 || it.mode == 2)) {
                auto* spin = Control<QDoubleSpinBox>(edit);
                if (!spin || !combo || !combo->isEnabled()) continue;
                // The custom list jumps between its last entry and entry 0: with four entries,
                // index 1 goes to 3 and index 3 goes to 0. The change goes through the window's
                // SetComboIndex, so its handling runs.
                w.SetComboIndex(combo, combo->currentIndex() == combo->count() - 1 ? 0 : combo->count() - 1);
                spin->setValue(spin->value() + spin->singleStep() <= spin->maximum() ? spin->value() + spin->singleStep()
                                                                                    : spin->minimum());
                changed << QStringLiteral("custom");
            } else if (first("curve") && (it.mode == 3 || it.mode == 4 || it.mode == 8 || it.mode == 9 || it.mode == 12)) {
                auto* table = Control<QLineEdit>(edit);
                if (!table || !combo || !combo->isEnabled()) continue;
                QString t = table->text();
                // Only the first character of the table text changes, 'F' to '0' and anything else
                // to 'F', so one edit is always visible in the text.
                t[0] = t[0] == u'F' ? u'0' : u'F';
                table->setText(t);
                changed << QStringLiteral("curve");
            } else if (first("list") && it.mode == 0 && combo && combo->isEnabled() && combo->count() > 1) {
                // The next list entry, wrapping: index 2 of three entries goes to 0.
                w.SetComboIndex(combo, (combo->currentIndex() + 1) % combo->count());
                changed << QStringLiteral("list");
            }
        }
        // With everyItem the same kind is recorded many times; removing duplicates and sorting
        // makes the result comparable with fixed lists such as {"curve", "list", "track"} whatever
        // the page order.
        changed.removeDuplicates();
        changed.sort();
        return changed;
    }

    // A curve item set to its custom entry without running any handler.
    int ChooseCustomCurve()
    {
        // Takes the first enabled curve item in page order and returns its index, or -1 when the
        // pages have none.
        for (const int k : PageItems()) {
            const int mode = Definition().items[static_cast<size_t>(k)].mode;
            if (mode != 3 && mode != 4 && mode != 8 && mode != 9 && mode != 12) continue;
            QComboBox* combo = Combo(k);
            if (!combo || !combo->isEnabled()) continue;
            // The blocker stops the list's change signals until the function returns, so the
            // window's handlers, and any editor they would open, do not run for this choice.
            const QSignalBlocker block(combo);
            combo->setCurrentIndex(combo->count() - 1);
            return k;
        }
        return -1;
    }
};

// One exporting controller: the kinds of change its pages allow, sorted as ChangeOneOfEach returns
// them, and the lang.ini language.
struct RoundTripCase {
    const char* personality;
    QStringList kinds;   // what its pages offer to change
    int lang = 0;        // 0 English, 1 Chinese
};
// Gives gtest a readable parameter in failure messages instead of a byte dump.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.personality << (c.lang ? " (Chinese)" : ""); }

// Each instance runs the whole round trip for one RoundTripCase.
class SettingsFileRoundTrip : public SettingsFileTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(SettingsFileRoundTrip, ImportedChangesWrittenGiveTheDeviceItsEarlierMemory)
{
    const QString personality = QString::fromLatin1(GetParam().personality);
    UseShippedFilesIn(GetParam().lang);
    ASSERT_TRUE(Connect(personality));
    // The device image before any change is the target: after export, change, import and write,
    // the device must hold exactly these bytes again.
    const QByteArray before = sim::DeviceImage();
    const std::map<QString, QString> shown = PageState();

    Export(Path(QStringLiteral("settings.txt")));
    const QByteArray file = ReadAll(Path(QStringLiteral("settings.txt")));
    ASSERT_FALSE(file.isEmpty());
    // The header fields are taken from the personality's last unit, the one the simulated
    // controller reports.
    const sim::UnitSpec& unit = sim::FindPersonality(personality)->units.back();
    const QByteArray top = GetParam().lang ? "------------电调信息------------\r\n控制器：" : "------------ESC Info------------\r\nController: ";
    EXPECT_TRUE(file.startsWith(top + unit.model + "\r\n"));
    // The section header joins model, hardware and firmware with single blanks; import compares it
    // against the connected device.
    EXPECT_TRUE(file.contains("\r\n[" + unit.model + ' ' + unit.hardware + ' ' + unit.firmware + "]\r\n"));

    EXPECT_EQ(ChangeOneOfEach(), GetParam().kinds);
    // Without a real change, the comparison after the import would pass even if the import did
    // nothing.
    ASSERT_NE(Differences(PageState(), shown), "");
    // Clearing the shown list here means the checks below see only what the import itself opened.
    ui.shown.clear();
    Import(Path(QStringLiteral("settings.txt")));
    EXPECT_EQ(Differences(PageState(), shown), "");
    // Nothing to say on success: no box, no question.
    EXPECT_TRUE(ui.Texts(QStringLiteral("modal")).isEmpty());
    EXPECT_TRUE(ui.Texts(QStringLiteral("question")).isEmpty());

    ClickWrite();
    const QString written = GetParam().lang ? QString::fromUtf8("参数写入成功。") : QStringLiteral("Settings written to the ESC.");
    EXPECT_EQ(ui.Texts(QStringLiteral("modal")), QStringList{written});
    // -1 demands the whole image equal, length included, and on failure reports the first
    // differing byte.
    EXPECT_EQ(FirstDifference(sim::DeviceImage(), before), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Controllers, SettingsFileRoundTrip,
    ::testing::Values(RoundTripCase{"card-road-a", {"curve", "list", "track"}},
                      RoundTripCase{"card-other-a", {"curve", "custom", "list"}},
                      RoundTripCase{"esc-b", {"curve", "list", "track"}},
                      RoundTripCase{"card-corvelle-a", {"list", "track"}, 1}),
    [](const auto& c) {
        // Parameter names may hold only letters, digits and underscores, so "card-road-a" becomes
        // "card_road_a", and the Chinese case becomes "card_corvelle_a_chinese".
        std::string n = c.param.personality + std::string(c.param.lang ? "_chinese" : "");
        std::replace(n.begin(), n.end(), '-', '_');
        return n;
    });

TEST_F(SettingsFileTest, AFileImportsInALaterRunAfterReconnecting)
{
    UseShippedFilesIn(0);
    // esc-b is used for this later-run case.
    ASSERT_TRUE(Connect(QStringLiteral("esc-b")));
    const QByteArray before = sim::DeviceImage();
    Export(Path(QStringLiteral("esc.txt")));
    EXPECT_GE(ChangeOneOfEach().size(), 2);
    // The changes are written so that the device, not only the pages, differs from the exported
    // file.
    ClickWrite();
    ASSERT_NE(sim::DeviceImage(), before);

    // Dropping the window loses all of the program's state, while the simulator keeps the written
    // image; ConnectDevice then works with a fresh window.
    window.reset();   // the program ends; the device keeps the changed settings
    ui.shown.clear();
    ASSERT_TRUE(ConnectDevice());
    Import(Path(QStringLiteral("esc.txt")));
    EXPECT_TRUE(ui.Texts(QStringLiteral("modal")).isEmpty());
    ClickWrite();
    // The import in the new window together with a write must bring back the exported image
    // exactly.
    EXPECT_EQ(FirstDifference(sim::DeviceImage(), before), -1);
}

TEST_F(SettingsFileTest, AFileForAnotherFirmwareChangesNothingOnThePagesOrTheWire)
{
    UseShippedFilesIn(0);
    ASSERT_TRUE(Connect(QStringLiteral("card-road-a")));
    const sim::UnitSpec& unit = sim::FindPersonality(QStringLiteral("card-road-a"))->units.back();
    Export(Path(QStringLiteral("road.txt")));
    QByteArray file = ReadAll(Path(QStringLiteral("road.txt")));
    const QByteArray header = '[' + unit.model + ' ' + unit.hardware + ' ' + unit.firmware;
    ASSERT_TRUE(file.contains(header + ']'));
    // Appending "9" to the firmware in the section header makes the file claim another firmware
    // while leaving every value intact, so only the header check can refuse it.
    file.replace(header + ']', header + "9]");
    WriteSideFile(QStringLiteral("other.txt"), file);

    // Edits made before the import but not yet written must survive the refusal, so they are part
    // of the snapshot.
    ChangeOneOfEach();
    const std::map<QString, QString> shown = PageState();
    // The wire log length is compared afterwards: a refused import sends nothing.
    const size_t wire = sim::WireLog().size();
    ui.shown.clear();
    Import(Path(QStringLiteral("other.txt")));
    EXPECT_EQ(ui.Texts(QStringLiteral("modal")), QStringList{QStringLiteral("can't import differ version's setting")});
    EXPECT_EQ(Differences(PageState(), shown), "");
    EXPECT_EQ(sim::WireLog().size(), wire);
}

TEST_F(SettingsFileTest, AnImportNeitherOpensACurveEditorNorAsksAQuestion)
{
    UseShippedFilesIn(0);
    ASSERT_TRUE(Connect(QStringLiteral("card-road-a")));
    TfrmInterface& w = Window();
    const int k = ChooseCustomCurve();
    ASSERT_GE(k, 0);
    // Brake force 7 asks when the user picks it, never on an import.
    QComboBox* brake = Combo(13);
    ASSERT_TRUE(brake);
    {
        const QSignalBlocker block(brake);
        brake->setCurrentIndex(7);
    }
    const std::map<QString, QString> shown = PageState();
    Export(Path(QStringLiteral("custom.txt")));
    // Moving the curve off its custom entry through SetComboIndex makes the import the thing that
    // has to bring the custom entry back.
    w.SetComboIndex(Combo(k), 0);
    ui.shown.clear();
    Import(Path(QStringLiteral("custom.txt")));
    EXPECT_EQ(Differences(PageState(), shown), "");
    EXPECT_TRUE(ui.Texts(QStringLiteral("modal")).isEmpty());
    EXPECT_TRUE(ui.Texts(QStringLiteral("question")).isEmpty());
    // A finished import leaves no transfer marked and the menu bar enabled.
    EXPECT_FALSE(w.m_hSending);
    EXPECT_TRUE(w.menuBar()->isEnabled());
}

TEST_F(SettingsFileTest, OfflineExportImportsIntoTheSameModelOnly)
{
    UseShippedFilesIn(0);
    // No device is plugged: the pages come from choosing a model in the Version menu.
    Activate();
    TfrmInterface& w = Window();
    std::vector<QAction*> models;
    for (QAction* a : w.Version1->actions())
        if (a->property("Tag").toInt() >= 3) models.push_back(a);
    ASSERT_GE(models.size(), 2u);
    w.VersionClick(models[0]);
    const QByteArray model = w.m_escInfo.model;
    ASSERT_FALSE(model.isEmpty());
    const std::map<QString, QString> shown = PageState();
    Export(Path(QStringLiteral("offline.txt")));
    // Offline there is no hardware or firmware text, so the header is the model followed by two
    // blanks, for example "[ROAD_ESC  ]".
    EXPECT_TRUE(ReadAll(Path(QStringLiteral("offline.txt"))).contains("\r\n[" + model + "  ]\r\n"));

    EXPECT_FALSE(ChangeOneOfEach().isEmpty());
    ui.shown.clear();
    Import(Path(QStringLiteral("offline.txt")));
    EXPECT_TRUE(ui.Texts(QStringLiteral("modal")).isEmpty());
    EXPECT_EQ(Differences(PageState(), shown), "");

    w.VersionClick(models[1]);
    ASSERT_NE(w.m_escInfo.model, model);
    const std::map<QString, QString> other = PageState();
    // The same file against the second model is refused and leaves the second model's pages
    // untouched.
    Import(Path(QStringLiteral("offline.txt")));
    EXPECT_EQ(ui.Texts(QStringLiteral("modal")), QStringList{QStringLiteral("can't import differ version's setting")});
    EXPECT_EQ(Differences(PageState(), other), "");
}

// An export is never larger than an import reads: a definition with lists
// of thousands of entries is refused with a message, and no file is written.
TEST_F(SettingsFileTest, AnExportLargerThanAnImportReadsIsNotWritten)
{
    UseShippedFilesIn(0);
    // Each of the six lists in lang.ini is replaced by the range form "0-9999/1", keeping the key
    // up to '='; for example "item2_evalue=Auto(*)|2S|3S|4S" becomes "item2_evalue=0-9999/1".
    EditLangIni([](QByteArray& text) {
        for (const char* list : {"item2_evalue=Auto(*)|2S|3S|4S", "item4_evalue=Reduce Power(*)|Cut Off",
                                 "item9_evalue=25%|50%(*)|75%|100%", "item10_evalue=1|2|3|4|5(*)|6|7|8|9",
                                 "item17_evalue=Same as Drag(*)|0%|10%|20%|30%|40%",
                                 "item18_evalue=0.5kHz|1kHz|2kHz(*)|4kHz|8kHz"}) {
            const QByteArray line(list);
            // A failed ASSERT inside the lambda returns from the lambda, so the remaining lists
            // stay unedited and the test fails there.
            ASSERT_TRUE(text.contains(line)) << list;
            text.replace(line, line.left(line.indexOf('=') + 1) + "0-9999/1");
        }
    });
    Activate();
    TfrmInterface& w = Window();
    for (QAction* a : w.Version1->actions())
        if (a->text().startsWith(QStringLiteral("ROAD_ESC"))) w.VersionClick(a);
    ASSERT_EQ(w.m_escInfo.model, QByteArray("ROAD_ESC"));
    ui.shown.clear();
    Export(Path(QStringLiteral("huge.txt")));
    const QStringList boxes = ui.Texts(QStringLiteral("modal"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("The settings file was not written: it would take ")) &&
                boxes[0].endsWith(QStringLiteral(" KB, more than an import reads (1024 KB).")))
        << boxes[0].toStdString();
    // The refusal comes before any file is created.
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("huge.txt"))));
}

TEST_F(SettingsFileTest, NoDialogWhileTheDeviceIsBusyOrNoPagesExist)
{
    UseShippedFilesIn(0);
    Activate();
    TfrmInterface& w = Window();
    // No definition loaded: nothing to export, not even the dialog.
    Export(Path(QStringLiteral("none.txt")));
    EXPECT_TRUE(ui.Texts(QStringLiteral("save")).isEmpty());

    w.VersionClick(w.Version1->actions().value(3));
    ui.shown.clear();
    // Each busy flag is set alone and reset before the next, so each of the three states blocks
    // export and import by itself.
    for (bool* busy : {&w.m_connecting, &w.m_hSending, &w.m_upgrading}) {
        *busy = true;
        Export(Path(QStringLiteral("busy.txt")));
        Import(Path(QStringLiteral("busy.txt")));
        *busy = false;
    }
    // ui.shown empty means no dialog, box or question of any kind appeared during the busy rounds.
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("busy.txt"))));
}

TEST_F(SettingsFileTest, ExportReplacesAWholeFileAddsTheExtensionAndReportsAFailedWrite)
{
    UseShippedFilesIn(0);
    Activate();
    TfrmInterface& w = Window();
    w.VersionClick(w.Version1->actions().value(3));

    // A file of 200000 'x' bytes, larger than the export, shows whether the export truncates or
    // overwrites only its own length.
    WriteSideFile(QStringLiteral("old.txt"), QByteArray(200000, 'x'));
    Export(Path(QStringLiteral("old.txt")));
    const QByteArray written = ReadAll(Path(QStringLiteral("old.txt")));
    EXPECT_TRUE(written.startsWith("------------ESC Info"));
    // A run of eleven 'x' bytes would be a leftover of the old content, which the export text does
    // not itself produce.
    EXPECT_FALSE(written.contains('x' + QByteArray(10, 'x')));

    Export(Path(QStringLiteral("plain")));
    // A name without an extension is written as "plain.txt" with the same content.
    EXPECT_EQ(ReadAll(Path(QStringLiteral("plain.txt"))), written);

    // A folder that is a file: nothing can be written there.
    ui.shown.clear();
    // old.txt is a regular file, so a path through it as a folder cannot be opened, and the box
    // gives the reason after the fixed prefix.
    Export(Path(QStringLiteral("old.txt/new.txt")));
    const QStringList boxes = ui.Texts(QStringLiteral("modal"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("The settings file could not be written: "))) << boxes[0].toStdString();
    // The failed write leaves the existing file untouched.
    EXPECT_EQ(ReadAll(Path(QStringLiteral("old.txt"))), written);
}

TEST_F(SettingsFileTest, ChoiceListsFollowTheColumnOptionsOfLangIni)
{
    UseShippedFilesIn(0);
    QByteArray lang = ReadAll(Path(QStringLiteral("lang.ini")));
    // lang.ini uses bare "\n" line ends for these options; the assertion makes sure both options
    // are present before they are replaced.
    ASSERT_TRUE(lang.contains("\ncolwidth=30\n") && lang.contains("\ncolnumber=3\n"));
    lang.replace("\ncolwidth=30\n", "\ncolwidth=12\n").replace("\ncolnumber=3\n", "\ncolnumber=2\n");
    WriteSideFile(QStringLiteral("lang.ini"), lang);
    ASSERT_TRUE(Connect(QStringLiteral("card-road-a")));
    Export(Path(QStringLiteral("narrow.txt")));
    const QByteArray file = ReadAll(Path(QStringLiteral("narrow.txt")));
    // Running mode: three entries, two to a line, twelve bytes to a column.
    EXPECT_TRUE(file.contains("1.[Running Mode]\r\nFwd/Brake(*)Fwd/Rev/Brake(+)\r\nFwd/Rev\r\n")) << file.left(600).toStdString();
}


// ---- settings modes ---------------------------------------------------------------------

std::string ModeName(int mode) { return mode == 0 ? "Basic" : mode == 1 ? "Advanced" : "Expert"; }

// The protocol-B controller's settings modes: Basic (0), Advanced (1) and
// Expert (2), each showing its own items; the device starts in Advanced.
class SettingsFileModes : public SettingsFileTest, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    // Through the settings-mode list, as a user chooses it.
    void ChooseMode(int mode)
    {
        // Item 0 of the protocol-B definition is the settings mode list; the ename check makes
        // sure it is.
        QComboBox* modes = Combo(0);
        ASSERT_TRUE(modes);
        ASSERT_EQ(Definition().items[0].ename, QStringLiteral("Settings Mode"));
        if (modes->currentIndex() == mode) return;
        ShowPageOf(modes);
        ChooseInList(modes, mode);
        // The list is looked up again instead of reusing modes, because the pages may be rebuilt
        // when the mode changes.
        ASSERT_TRUE(Combo(0));
        ASSERT_EQ(Combo(0)->currentIndex(), mode);
    }
};

// A file written in one mode and imported while the pages show another: the
// pages go into the file's mode, every value of the file is set, and a
// write gives the device exactly the file's values; the items the file's
// mode hides keep what the device held.
TEST_P(SettingsFileModes, AWriteAfterTheImportGivesTheDeviceExactlyTheFilesValues)
{
    // fileMode is the mode the file is exported in; pageMode is the mode the device and pages are
    // in when the file is imported.
    const auto [fileMode, pageMode] = GetParam();
    UseShippedFilesIn(0);
    ASSERT_TRUE(Connect(QStringLiteral("esc-b")));
    ChooseMode(fileMode);
    // The basic mode shows no track bar.
    const QStringList kinds = fileMode == 0 ? QStringList{"curve", "list"} : QStringList{"curve", "list", "track"};
    // Every eligible item of the file's mode changes, so the file differs from the device in as
    // many values as that mode shows.
    EXPECT_EQ(ChangeOneOfEach(true), kinds);
    Export(Path(QStringLiteral("mode.txt")));
    const QByteArray file = ReadAll(Path(QStringLiteral("mode.txt")));
    ASSERT_FALSE(file.isEmpty());

    // Meanwhile the device went into the other mode with other values; none
    // of the file's reached it.
    ASSERT_TRUE(Reconnect());
    ChooseMode(pageMode);
    ChangeOneOfEach();
    ClickWrite();
    // What the device holds in pageMode; items hidden in the file's mode must still hold these
    // bytes after the file is imported and written.
    const QByteArray held = sim::DeviceImage();
    ui.shown.clear();

    Import(Path(QStringLiteral("mode.txt")));
    EXPECT_TRUE(ui.Texts(QStringLiteral("modal")).isEmpty());
    ASSERT_TRUE(Combo(0));
    // The import puts the pages into the file's mode before they take its values.
    EXPECT_EQ(Combo(0)->currentIndex(), fileMode);
    ClickWrite();
    EXPECT_EQ(ui.Texts(QStringLiteral("modal")), QStringList{QStringLiteral("Settings written to the ESC.")});

    ASSERT_TRUE(Reconnect());
    Export(Path(QStringLiteral("again.txt")));
    // After a reconnect, a fresh export must match the imported file text exactly; it is compared
    // as QString so that a failure prints readable text.
    EXPECT_EQ(QString::fromUtf8(ReadAll(Path(QStringLiteral("again.txt")))), QString::fromUtf8(file));
    const QByteArray now = sim::DeviceImage();
    const int values = Window().m_layout.m_valuesOffset;
    const sim::UnitSpec& unit = sim::FindPersonality(QStringLiteral("esc-b"))->units.back();
    // Image byte m_valuesOffset + k holds item k's value; each item the file's mode hides must
    // keep the held value.
    for (const int k : unit.imageB.hiddenInMode.at(static_cast<size_t>(fileMode)))
        EXPECT_EQ(now.at(values + k), held.at(values + k)) << "item " << k << " hidden in the file's mode";
}

// All nine pairs of three file modes and three page modes, including the same mode on both sides.
INSTANTIATE_TEST_SUITE_P(FileAndPages, SettingsFileModes,
                         ::testing::Values(std::pair{0, 0}, std::pair{0, 1}, std::pair{0, 2}, std::pair{1, 0},
                                           std::pair{1, 1}, std::pair{1, 2}, std::pair{2, 0}, std::pair{2, 1},
                                           std::pair{2, 2}),
                         [](const auto& c) {
                             // For example, {2, 0} is named "ExpertFileIntoBasicPages".
                             return ModeName(c.param.first) + "FileInto" + ModeName(c.param.second) + "Pages";
                         });

// ---- damaged files ----------------------------------------------------------------------

// The value of one entry of the section, replaced.
std::function<void(QByteArray&)> SetEntry(const char* key, const QByteArray& value)
{
    // The key is looked for as "\r\nkey=", so it must start a line: "2" does not match "12=" or a
    // key on the first line.
    return [key = QByteArray(key), value](QByteArray& file) {
        const qsizetype at = file.indexOf("\r\n" + key + '=');
        ASSERT_GE(at, 0) << key.constData();
        const qsizetype end = file.indexOf("\r\n", at + 2);
        // The value starts three bytes after the match plus the key, past CR, LF and '=', and runs
        // to the next CRLF. For example, key "15" found at 100 has its value start at 104.
        file.replace(at + 3 + key.size(), end - (at + 3 + key.size()), value);
    };
}
std::function<void(QByteArray&)> DropEntry(const char* key)
{
    return [key = QByteArray(key)](QByteArray& file) {
        const qsizetype at = file.indexOf("\r\n" + key + '=');
        ASSERT_GE(at, 0) << key.constData();
        // Removes from the CRLF before the entry up to the CRLF after it, so exactly one line goes
        // and the line breaks stay whole.
        file.remove(at, file.indexOf("\r\n", at + 2) - at);
    };
}
// The file ends after the entry of `key`.
std::function<void(QByteArray&)> CutAfter(const char* key)
{
    return [key = QByteArray(key)](QByteArray& file) {
        const qsizetype at = file.indexOf("\r\n" + key + '=');
        ASSERT_GE(at, 0) << key.constData();
        // The cut keeps the entry's own CRLF, so the file ends with a complete line.
        file.truncate(file.indexOf("\r\n", at + 2) + 2);
    };
}

// One refused import: how the file is damaged, what the box must say, and the language and mode to
// run in.
struct Damage {
    const char* what;
    const char* personality;
    // Edited changes an exported file; the other kinds use a path that is not a usable settings
    // file.
    enum Kind { Edited, Fifo, DevZero, LinkToDevZero, OverTheCap } kind = Edited;
    std::function<void(QByteArray&)> edit;   // on the exported file
    // The placeholders are filled in order from the item names listed in captions.
    QString says;                            // %1... are the captions of `captions`
    std::vector<int> captions;
    int lang = 0;
    // -1 exports in the device's own mode; otherwise the export is taken in this mode and the
    // device goes back to its own mode before the import.
    int fileMode = -1;   // esc-b: written in this settings mode, imported into the device's own
};
void PrintTo(const Damage& d, std::ostream* os) { *os << d.what; }

class DamagedFiles : public SettingsFileTest, public ::testing::WithParamInterface<Damage> {};

// Each damaged file is refused with its message; the pages stay exactly as
// they were (edits not yet written included), nothing reaches the device,
// the file is left as it was, and a write afterwards sends the pages' own
// values.
TEST_P(DamagedFiles, AreRefusedWithTheirMessageAndChangeNothing)
{
    const Damage& d = GetParam();
    UseShippedFilesIn(d.lang);
    ASSERT_TRUE(Connect(QString::fromLatin1(d.personality)));
    Window().show();
    QString path = Path(QStringLiteral("damaged.txt"));
    switch (d.kind) {
    case Damage::Edited: {
        // The device's mode is recorded first so that the pages can return to it after an export
        // in another mode; it is -1 when there is no mode list.
        const int deviceMode = Combo(0) ? Combo(0)->currentIndex() : -1;
        if (d.fileMode >= 0) {
            ShowPageOf(Combo(0));
            ChooseInList(Combo(0), d.fileMode);
        }
        Export(path);
        QByteArray file = ReadAll(path);
        ASSERT_FALSE(file.isEmpty());
        d.edit(file);
        WriteSideFile(QStringLiteral("damaged.txt"), file);
        if (d.fileMode >= 0) {
            ShowPageOf(Combo(0));
            ChooseInList(Combo(0), deviceMode);
        }
        break;
    }
    case Damage::Fifo:
        // A named pipe created with mode 0600 stands in the path the import is given.
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    case Damage::DevZero:
        path = QStringLiteral("/dev/zero");
        break;
    case Damage::LinkToDevZero:
        path = Path(QStringLiteral("link.txt"));
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
        break;
    case Damage::OverTheCap: {
        Export(path);
        QByteArray file = ReadAll(path);
        while (file.size() <= MaxSettingsFileSize) file += "; padding\r\n";
        file.truncate(MaxSettingsFileSize + 1);
        WriteSideFile(QStringLiteral("damaged.txt"), file);
        break;
    }
    }
    // The edits come after the file is made, so the snapshots below include changes that are not
    // yet written and that the refusal must keep.
    ChangeOneOfEach();
    const std::map<QString, QString> look = Look();
    const std::map<QString, QString> shown = PageState();
    const QByteArray image = sim::DeviceImage();
    const std::vector<uint8_t> paramImage = Window().m_paramImage;
    const size_t sent = HostPayloads().size();
    // The file is read back only for the kinds the test wrote, never from the FIFO, whose opening
    // waits for a writer, or from /dev/zero, which has no end.
    const QByteArray onDisk = d.kind == Damage::Edited || d.kind == Damage::OverTheCap ? ReadAll(path) : QByteArray();
    ui.shown.clear();

    Import(path);
    QString says = d.says;
    // An item's caption is its name in the language shown (the item may be
    // hidden on the pages the import left).
    for (const int k : d.captions) {
        const ITEM& item = Definition().items[static_cast<size_t>(k)];
        // QString::arg fills every copy of the lowest placeholder, so in the first case %3 is used
        // for both "(16)" and "(16t)" with item 15's name.
        says = says.arg(d.lang ? item.cname : item.ename);
    }
    EXPECT_EQ(ui.Texts(QStringLiteral("modal")), QStringList{says});
    // The full look is compared, not only the values, so list entries, ranges, enabled states and
    // the page shown must also be unchanged.
    EXPECT_EQ(Differences(Look(), look), "");
    EXPECT_EQ(HostPayloads().size(), sent);
    EXPECT_EQ(sim::DeviceImage(), image);
    // The program's own image must be byte for byte what it was, not only the pages and the
    // device.
    EXPECT_EQ(FirstDifference(QByteArray(reinterpret_cast<const char*>(Window().m_paramImage.data()),
                                         static_cast<qsizetype>(Window().m_paramImage.size())),
                              QByteArray(reinterpret_cast<const char*>(paramImage.data()),
                                         static_cast<qsizetype>(paramImage.size()))),
              -1);
    if (!onDisk.isEmpty()) {
        EXPECT_EQ(ReadAll(path), onDisk);
    }

    // The long families hold every value of the pages in their image: what
    // the device holds after a write is what the pages showed.
    ClickWrite();
    // Only long families are reconnected and compared; for the others the write alone is checked.
    if (!LongFamily(Current(QString::fromLatin1(d.personality)))) return;
    ASSERT_TRUE(Reconnect());
    EXPECT_EQ(Differences(PageState(), shown), "");
}

// Prefix of every refusal that names a reason; the file-size cap has its own sentence without it.
const QString kNotImported = QStringLiteral("The settings file was not imported: ");
const QString kNotImportedChs = QString::fromUtf8("设置文件未导入：");

// 4294967299 is 2^32 + 3; cut to 32 bits it would read 3, which lies inside 2 to 12, so the case
// is refused only when the whole number is read. 12.0 lies between steps of 5, and 3.35 is finer
// than steps of 0.1.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFiles,
    ::testing::Values(
        Damage{"cut after a line", "card-road-a", Damage::Edited, CutAfter("13t"),
               kNotImported + "it has no value for \"%1\" (14), \"%2\" (15), \"%3\" (16), \"%3\" (16t), \"%4\" (17), ….",
               {13, 14, 15, 16}},
        Damage{"list key missing", "card-road-a", Damage::Edited, DropEntry("2"),
               kNotImported + "it has no value for \"%1\" (2).", {1}},
        Damage{"track-bar key missing", "card-road-a", Damage::Edited, DropEntry("12"),
               kNotImported + "it has no value for \"%1\" (12).", {11}},
        Damage{"curve list key missing", "card-road-a", Damage::Edited, DropEntry("13"),
               kNotImported + "it has no value for \"%1\" (13).", {12}},
        Damage{"curve table key missing", "card-road-a", Damage::Edited, DropEntry("16t"),
               kNotImported + "it has no value for \"%1\" (16t).", {15}},
        Damage{"mode name missing", "card-road-a", Damage::Edited, DropEntry("name"),
               kNotImported + "it has no value for \"name\".", {}},
        Damage{"custom value key missing", "card-other-a", Damage::Edited, DropEntry("4t"),
               kNotImported + "it has no value for \"%1\" (4t).", {3}},
        Damage{"custom value list key missing", "card-other-a", Damage::Edited, DropEntry("3"),
               kNotImported + "it has no value for \"%1\" (3).", {2}},
        Damage{"track value above its range", "card-road-a", Damage::Edited, SetEntry("15", "105.0"),
               kNotImported + "the value 105.0 of \"%1\" (15) is not one it takes (0 to 100, in steps of 5).", {14}},
        Damage{"track value between two positions", "card-road-a", Damage::Edited, SetEntry("15", "12.0"),
               kNotImported + "the value 12.0 of \"%1\" (15) is not one it takes (0 to 100, in steps of 5).", {14}},
        Damage{"track value beyond the integers", "card-road-a", Damage::Edited, SetEntry("11", "4294967299"),
               kNotImported + "the value 4294967299 of \"%1\" (11) is not one it takes (2 to 12, in steps of 1).", {10}},
        Damage{"custom value finer than its box", "card-other-a", Damage::Edited, SetEntry("3t", "3.35"),
               kNotImported + "the value 3.35 of \"%1\" (3t) is not one it takes (2.8 to 3.8, in steps of 0.1).", {2}},
        Damage{"custom value above its range", "card-other-a", Damage::Edited, SetEntry("4t", "251.0"),
               kNotImported + "the value 251.0 of \"%1\" (4t) is not one it takes (20 to 250, in steps of 1).", {3}},
        Damage{"list entry past the list", "card-road-a", Damage::Edited, SetEntry("2", "9"),
               kNotImported + "the value of \"%1\" (2) is not valid.", {1}},
        Damage{"number with group separators", "card-road-a", Damage::Edited, SetEntry("12", "1,000.0"),
               kNotImported + "the value of \"%1\" (12) is not valid.", {11}},
        Damage{"Latin-1 mode name", "card-road-a", Damage::Edited, SetEntry("name", "Caf\xE9"),
               kNotImported + "its settings are not UTF-8 text.", {}},
        Damage{"a FIFO", "card-road-a", Damage::Fifo, {}, kNotImported + "\"damaged.txt\" is not a regular file.", {}},
        Damage{"/dev/zero", "card-road-a", Damage::DevZero, {}, kNotImported + "\"zero\" is not a regular file.", {}},
        Damage{"a link to /dev/zero", "card-road-a", Damage::LinkToDevZero, {},
               kNotImported + "\"link.txt\" is not a regular file.", {}},
        Damage{"over the size cap", "card-road-a", Damage::OverTheCap, {},
               QStringLiteral("The file is too large to be a settings file."), {}},
        Damage{"Expert file with a value out of range, into Advanced pages", "esc-b", Damage::Edited,
               SetEntry("9", "999.0"),
               kNotImported + "the value 999.0 of \"%1\" (9) is not one it takes (0 to 20, in steps of 1).", {8}, 0, 2},
        Damage{"Basic file with a key missing, into Advanced pages", "esc-b", Damage::Edited, DropEntry("2"),
               kNotImported + "it has no value for \"%1\" (2).", {1}, 0, 0},
        Damage{"Chinese: a key missing", "card-road-a", Damage::Edited, DropEntry("12"),
               kNotImportedChs + QString::fromUtf8("缺少“%1”（12）的值。"), {11}, 1},
        Damage{"Chinese: a value out of range", "card-road-a", Damage::Edited, SetEntry("15", "105.0"),
               kNotImportedChs + QString::fromUtf8("“%1”（15）的值 105.0 不可用（范围 0 至 100，步长 5）。"), {14}, 1},
        Damage{"Chinese: a FIFO", "card-road-a", Damage::Fifo, {},
               kNotImportedChs + QString::fromUtf8("“damaged.txt”不是普通文件。"), {}, 1}),
    [](const auto& c) {
        // Only letters and digits are kept: "cut after a line" becomes "cutafteraline", and
        // "/dev/zero" becomes "devzero".
        std::string n;
        for (const char* p = c.param.what; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) n += *p;
        return n;
    });

// ---- the mode name -----------------------------------------------------------------------

// The device keeps 15 bytes of the mode name: a longer name in a file is cut
// at a character boundary, the box shows it, and a write sends exactly that.
TEST_F(SettingsFileTest, ALongModeNameIsCutToWhatTheDeviceKeepsAndWrittenSo)
{
    UseShippedFilesIn(0);
    ASSERT_TRUE(Connect(QStringLiteral("card-road-a")));
    Window().show();
    Export(Path(QStringLiteral("road.txt")));
    const QByteArray exported = ReadAll(Path(QStringLiteral("road.txt")));
    // The name's 15 bytes start one byte after m_settingsStart, as the comparison with mid(start +
    // 1, 15) shows.
    const int start = Window().m_layout.m_settingsStart;
    for (const QString& name : {QStringLiteral("ABCDEFGHIJKLMNOPQRS"), QString::fromUtf8("赛道一二三四五六"),
                                QString::fromUtf8("ABCDEFGHIJKLM\u00E9\u00E9")}) {
        QByteArray file = exported;
        SetEntry("name", name.toUtf8())(file);
        WriteSideFile(QStringLiteral("long.txt"), file);
        ui.shown.clear();
        Import(Path(QStringLiteral("long.txt")));
        EXPECT_TRUE(ui.Texts(QStringLiteral("modal")).isEmpty());
        // Worked cuts: nineteen letters keep "ABCDEFGHIJKLMNO"; eight three-byte Chinese
        // characters keep five, exactly 15 bytes; thirteen letters plus two two-byte é keep one é,
        // again 15 bytes.
        const QByteArray kept = Utf8Prefix(name, 15);
        EXPECT_EQ(Control<QLineEdit>(QStringLiteral("eName"))->text(), QString::fromUtf8(kept));
        ClickWrite();
        // The device holds the kept bytes padded with blanks to 15; a name that fills 15 bytes
        // gets no padding.
        EXPECT_EQ(sim::DeviceImage().mid(start + 1, 15), kept.leftJustified(15, ' ')) << name.toStdString();
    }
}

// A line break in the device's mode name does not split the file: it is
// written as a blank, and the file imports on the same device.
TEST_F(SettingsFileTest, ALineBreakInTheDevicesModeNameKeepsTheFileImportable)
{
    UseShippedFilesIn(0);
    ASSERT_TRUE(Connect(QStringLiteral("card-road-a")));
    Window().show();
    const int start = Window().m_layout.m_settingsStart;
    QByteArray image = sim::DeviceImage();
    // "PIT\nLAN" is seven bytes, so it replaces the first seven name bytes and leaves the rest of
    // the padded name as it was.
    image.replace(start + 1, 7, "PIT\nLAN");
    sim::SetDeviceImage(image);
    // The changed image is put on the device and read again, so the program shows the name with
    // its line break.
    ASSERT_TRUE(Reconnect());
    ASSERT_TRUE(Control<QLineEdit>(QStringLiteral("eName"))->text().startsWith(QStringLiteral("PIT\nLAN")));
    Export(Path(QStringLiteral("road.txt")));
    const QByteArray file = ReadAll(Path(QStringLiteral("road.txt")));
    // Every LF in the export belongs to a CRLF, so the name's line break was not written into the
    // file as a line end.
    EXPECT_EQ(file.count("\n"), file.count("\r\n"));
    EXPECT_TRUE(file.contains("\r\nname=PIT LAN"));
    ui.shown.clear();
    Import(Path(QStringLiteral("road.txt")));
    EXPECT_TRUE(ui.Texts(QStringLiteral("modal")).isEmpty());
    ClickWrite();
    // The blank written in place of the break is what goes back to the device, padded to 15 bytes.
    EXPECT_EQ(sim::DeviceImage().mid(start + 1, 15), QByteArray("PIT LAN").leftJustified(15, ' '));
}

} // namespace
