// The File menu's settings export and import through the real window against
// the simulated controllers: a file brings the pages back to what the device
// held, also in a later run; a file for another device changes nothing.

#include "sectionsfixture.h"

#include "params/printers.h"

#include "params/definition.h"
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

#include <algorithm>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// -1 when equal, else the first offset where the images differ.
qsizetype FirstDifference(const QByteArray& a, const QByteArray& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i]) return i;
    return a.size() == b.size() ? -1 : n;
}

// The controls whose values differ, with both values; empty when none.
std::string Differences(const std::map<QString, QString>& now, const std::map<QString, QString>& expected)
{
    std::string out;
    for (const auto& [name, value] : expected) {
        const auto it = now.find(name);
        const QString got = it == now.end() ? QStringLiteral("(none)") : it->second;
        if (got != value) out += (name + u'=' + got + QStringLiteral(" instead of ") + value + u'\n').toStdString();
    }
    for (const auto& [name, value] : now)
        if (!expected.count(name)) out += (name + QStringLiteral(" is new\n")).toStdString();
    return out;
}

class SettingsFileTest : public SectionsFixture {
protected:
    QString Path(const QString& name) { return SideFolder() + name; }

    void Export(const QString& path)
    {
        ui.fileNames = {path};
        Window().Export1->trigger();
    }
    void Import(const QString& path)
    {
        ui.fileNames = {path};
        Window().Import1->trigger();
    }

    // Everything the pages show that an import may set, by control name.
    std::map<QString, QString> PageState()
    {
        std::map<QString, QString> s;
        // The device pads the name with blanks; the file, read by the INI
        // rules, keeps it without them, and the write pads it again.
        if (auto* name = Control<QLineEdit>(QStringLiteral("eName")))
            s[QStringLiteral("eName")] = name->text().trimmed();
        if (auto* mode = Control<QComboBox>(QStringLiteral("cbMode")))
            s[QStringLiteral("cbMode")] = QString::number(mode->currentIndex());
        for (const int k : PageItems()) {
            const QString edit = QStringLiteral("eItem%1").arg(k);
            if (QComboBox* c = Combo(k)) s[c->objectName()] = QString::number(c->currentIndex());
            if (auto* bar = Control<TTrackBar>(edit)) s[edit] = QString::number(bar->Value());
            if (auto* spin = Control<QDoubleSpinBox>(edit)) s[edit] = QString::number(spin->value());
            if (auto* text = Control<QLineEdit>(edit)) s[edit] = text->text();
        }
        return s;
    }

    // Changes a list, a track bar, a custom value and a curve table the user
    // can reach, one of each the pages have; returns the kinds changed
    // ("list", "track", "custom", "curve").
    QStringList ChangeOneOfEach()
    {
        TfrmInterface& w = Window();
        const VERSION& def = Definition();
        QStringList changed;
        auto first = [&changed](const char* kind) { return !changed.contains(QLatin1String(kind)); };
        for (const int k : PageItems()) {
            const ITEM& it = def.items[static_cast<size_t>(k)];
            if (!it.link.isEmpty() && it.link != QLatin1String("0")) continue;
            if (it.ename == QLatin1String("Settings Mode") || it.ename == QLatin1String("Brake Force")) continue;
            const QString edit = QStringLiteral("eItem%1").arg(k);
            QComboBox* combo = Combo(k);
            if (first("track") && (it.mode == 5 || it.mode == 6)) {
                auto* bar = Control<TTrackBar>(edit);
                if (!bar || !bar->isEnabled()) continue;
                bar->SetValue(bar->Value() + bar->Step() <= bar->Maximum() ? bar->Value() + bar->Step()
                                                                           : bar->Value() - bar->Step());
                changed << QStringLiteral("track");
            } else if (first("custom") && (it.mode == 1 || it.mode == 2)) {
                auto* spin = Control<QDoubleSpinBox>(edit);
                if (!spin || !combo || !combo->isEnabled()) continue;
                w.SetComboIndex(combo, combo->currentIndex() == combo->count() - 1 ? 0 : combo->count() - 1);
                spin->setValue(spin->value() + spin->singleStep() <= spin->maximum() ? spin->value() + spin->singleStep()
                                                                                    : spin->minimum());
                changed << QStringLiteral("custom");
            } else if (first("curve") && (it.mode == 3 || it.mode == 4 || it.mode == 8 || it.mode == 9 || it.mode == 12)) {
                auto* table = Control<QLineEdit>(edit);
                if (!table || !combo || !combo->isEnabled()) continue;
                QString t = table->text();
                t[0] = t[0] == u'F' ? u'0' : u'F';
                table->setText(t);
                changed << QStringLiteral("curve");
            } else if (first("list") && it.mode == 0 && combo && combo->isEnabled() && combo->count() > 1) {
                w.SetComboIndex(combo, (combo->currentIndex() + 1) % combo->count());
                changed << QStringLiteral("list");
            }
        }
        changed.sort();
        return changed;
    }

    // A curve item set to its custom entry without running any handler.
    int ChooseCustomCurve()
    {
        for (const int k : PageItems()) {
            const int mode = Definition().items[static_cast<size_t>(k)].mode;
            if (mode != 3 && mode != 4 && mode != 8 && mode != 9 && mode != 12) continue;
            QComboBox* combo = Combo(k);
            if (!combo || !combo->isEnabled()) continue;
            const QSignalBlocker block(combo);
            combo->setCurrentIndex(combo->count() - 1);
            return k;
        }
        return -1;
    }
};

struct RoundTripCase {
    const char* personality;
    QStringList kinds;   // what its pages offer to change
    int lang = 0;        // 0 English, 1 Chinese
};
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.personality << (c.lang ? " (Chinese)" : ""); }

class SettingsFileRoundTrip : public SettingsFileTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(SettingsFileRoundTrip, ImportedChangesWrittenGiveTheDeviceItsEarlierMemory)
{
    const QString personality = QString::fromLatin1(GetParam().personality);
    UseShippedFilesIn(GetParam().lang);
    ASSERT_TRUE(Connect(personality));
    TfrmInterface& w = Window();
    const QByteArray before = sim::DeviceImage();
    const std::map<QString, QString> shown = PageState();

    Export(Path(QStringLiteral("settings.txt")));
    const QByteArray file = ReadAll(Path(QStringLiteral("settings.txt")));
    ASSERT_FALSE(file.isEmpty());
    const sim::UnitSpec& unit = sim::FindPersonality(personality)->units.back();
    const QByteArray top = GetParam().lang ? "------------电调信息------------\r\n控制器：" : "------------ESC Info------------\r\nController: ";
    EXPECT_TRUE(file.startsWith(top + unit.model + "\r\n"));
    EXPECT_TRUE(file.contains("\r\n[" + unit.model + ' ' + unit.hardware + ' ' + unit.firmware + "]\r\n"));

    EXPECT_EQ(ChangeOneOfEach(), GetParam().kinds);
    ASSERT_NE(Differences(PageState(), shown), "");
    ui.shown.clear();
    Import(Path(QStringLiteral("settings.txt")));
    EXPECT_EQ(Differences(PageState(), shown), "");
    // Nothing to say on success: no box, no question.
    EXPECT_TRUE(ui.Texts(QStringLiteral("modal")).isEmpty());
    EXPECT_TRUE(ui.Texts(QStringLiteral("question")).isEmpty());

    w.btnUpdateClick();
    const QString written = GetParam().lang ? QString::fromUtf8("参数写入成功。") : QStringLiteral("Settings written to the ESC.");
    EXPECT_EQ(ui.Texts(QStringLiteral("modal")), QStringList{written});
    EXPECT_EQ(FirstDifference(sim::DeviceImage(), before), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Controllers, SettingsFileRoundTrip,
    ::testing::Values(RoundTripCase{"card-road-a", {"curve", "list", "track"}},
                      RoundTripCase{"card-other-a", {"curve", "custom", "list"}},
                      RoundTripCase{"esc-b", {"curve", "list", "track"}},
                      RoundTripCase{"card-corvelle-a", {"list", "track"}, 1}),
    [](const auto& c) {
        std::string n = c.param.personality + std::string(c.param.lang ? "_chinese" : "");
        std::replace(n.begin(), n.end(), '-', '_');
        return n;
    });

TEST_F(SettingsFileTest, AFileImportsInALaterRunAfterReconnecting)
{
    UseShippedFilesIn(0);
    ASSERT_TRUE(Connect(QStringLiteral("esc-b")));
    const QByteArray before = sim::DeviceImage();
    Export(Path(QStringLiteral("esc.txt")));
    EXPECT_GE(ChangeOneOfEach().size(), 2);
    Window().btnUpdateClick();
    ASSERT_NE(sim::DeviceImage(), before);

    window.reset();   // the program ends; the device keeps the changed settings
    ui.shown.clear();
    ASSERT_TRUE(ConnectDevice());
    Import(Path(QStringLiteral("esc.txt")));
    EXPECT_TRUE(ui.Texts(QStringLiteral("modal")).isEmpty());
    Window().btnUpdateClick();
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
    file.replace(header + ']', header + "9]");
    WriteSideFile(QStringLiteral("other.txt"), file);

    ChangeOneOfEach();
    const std::map<QString, QString> shown = PageState();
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
    w.SetComboIndex(Combo(k), 0);
    ui.shown.clear();
    Import(Path(QStringLiteral("custom.txt")));
    EXPECT_EQ(Differences(PageState(), shown), "");
    EXPECT_TRUE(ui.Texts(QStringLiteral("modal")).isEmpty());
    EXPECT_TRUE(ui.Texts(QStringLiteral("question")).isEmpty());
    EXPECT_FALSE(w.m_hSending);
    EXPECT_TRUE(w.menuBar()->isEnabled());
}

TEST_F(SettingsFileTest, OfflineExportImportsIntoTheSameModelOnly)
{
    UseShippedFilesIn(0);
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
    EXPECT_TRUE(ReadAll(Path(QStringLiteral("offline.txt"))).contains("\r\n[" + model + "  ]\r\n"));

    EXPECT_FALSE(ChangeOneOfEach().isEmpty());
    ui.shown.clear();
    Import(Path(QStringLiteral("offline.txt")));
    EXPECT_TRUE(ui.Texts(QStringLiteral("modal")).isEmpty());
    EXPECT_EQ(Differences(PageState(), shown), "");

    w.VersionClick(models[1]);
    ASSERT_NE(w.m_escInfo.model, model);
    const std::map<QString, QString> other = PageState();
    Import(Path(QStringLiteral("offline.txt")));
    EXPECT_EQ(ui.Texts(QStringLiteral("modal")), QStringList{QStringLiteral("can't import differ version's setting")});
    EXPECT_EQ(Differences(PageState(), other), "");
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
    for (bool* busy : {&w.m_connecting, &w.m_hSending, &w.m_upgrading}) {
        *busy = true;
        Export(Path(QStringLiteral("busy.txt")));
        Import(Path(QStringLiteral("busy.txt")));
        *busy = false;
    }
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("busy.txt"))));
}

TEST_F(SettingsFileTest, ExportReplacesAWholeFileAddsTheExtensionAndReportsAFailedWrite)
{
    UseShippedFilesIn(0);
    Activate();
    TfrmInterface& w = Window();
    w.VersionClick(w.Version1->actions().value(3));

    WriteSideFile(QStringLiteral("old.txt"), QByteArray(200000, 'x'));
    Export(Path(QStringLiteral("old.txt")));
    const QByteArray written = ReadAll(Path(QStringLiteral("old.txt")));
    EXPECT_TRUE(written.startsWith("------------ESC Info"));
    EXPECT_FALSE(written.contains('x' + QByteArray(10, 'x')));

    Export(Path(QStringLiteral("plain")));
    EXPECT_EQ(ReadAll(Path(QStringLiteral("plain.txt"))), written);

    // A folder that is a file: nothing can be written there.
    ui.shown.clear();
    Export(Path(QStringLiteral("old.txt/new.txt")));
    const QStringList boxes = ui.Texts(QStringLiteral("modal"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("The settings file could not be written: "))) << boxes[0].toStdString();
    EXPECT_EQ(ReadAll(Path(QStringLiteral("old.txt"))), written);
}

TEST_F(SettingsFileTest, ChoiceListsFollowTheColumnOptionsOfLangIni)
{
    UseShippedFilesIn(0);
    QByteArray lang = ReadAll(Path(QStringLiteral("lang.ini")));
    ASSERT_TRUE(lang.contains("\ncolwidth=30\n") && lang.contains("\ncolnumber=3\n"));
    lang.replace("\ncolwidth=30\n", "\ncolwidth=12\n").replace("\ncolnumber=3\n", "\ncolnumber=2\n");
    WriteSideFile(QStringLiteral("lang.ini"), lang);
    ASSERT_TRUE(Connect(QStringLiteral("card-road-a")));
    Export(Path(QStringLiteral("narrow.txt")));
    const QByteArray file = ReadAll(Path(QStringLiteral("narrow.txt")));
    // Running mode: three entries, two to a line, twelve bytes to a column.
    EXPECT_TRUE(file.contains("1.[Running Mode]\r\nFwd/Brake(*)Fwd/Rev/Brake(+)\r\nFwd/Rev\r\n")) << file.left(600).toStdString();
}

TEST_F(SettingsFileTest, RefusedImportsSayWhyAndChangeNothing)
{
    UseShippedFilesIn(0);
    ASSERT_TRUE(Connect(QStringLiteral("card-road-a")));
    Export(Path(QStringLiteral("road.txt")));
    QByteArray file = ReadAll(Path(QStringLiteral("road.txt")));
    ASSERT_TRUE(file.contains("\r\n1=2\r\n"));
    file.replace("\r\n1=2\r\n", "\r\n1=99\r\n");
    WriteSideFile(QStringLiteral("bad.txt"), file);
    {
        QFile big(Path(QStringLiteral("big.txt")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(MaxSettingsFileSize + 1));
    }
    ChangeOneOfEach();
    const std::map<QString, QString> shown = PageState();

    const struct {
        const char* file;
        QString says;
    } cases[] = {
        {"bad.txt", QStringLiteral("The settings file was not imported: the value of \"1\" is not valid.")},
        {"big.txt", QStringLiteral("The file is too large to be a settings file.")},
        {"missing.txt", QStringLiteral("The file could not be read: ")},
    };
    for (const auto& c : cases) {
        ui.shown.clear();
        Import(Path(QString::fromLatin1(c.file)));
        const QStringList boxes = ui.Texts(QStringLiteral("modal"));
        ASSERT_EQ(boxes.size(), 1) << c.file;
        EXPECT_TRUE(boxes[0].startsWith(c.says)) << boxes[0].toStdString();
        EXPECT_EQ(Differences(PageState(), shown), "") << c.file;
    }
}

} // namespace
