// The race setup sheet of the settings report through the real window: the
// user's clicks and keys on the shown sheet, the header picture, and the
// choices kept in lang.ini.

#include "windowfixture.h"

#include "shell/programfolder.h"
#include "tools/frminput.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

const QString kSheet = QStringLiteral("frmInput");

class SetupSheet : public WindowFixture {
protected:
    void SetUp() override
    {
        UseShippedFiles({QStringLiteral("lang.ini"), QStringLiteral("pdflogo.jpg")});
    }
    QString LangPath() const { return SideFolder() + QStringLiteral("lang.ini"); }
    // lang.ini as shipped with lines added to (or replacing those of) section common.
    void ShipLangWith(const QByteArray& commonLines)
    {
        QByteArray lang = ReadFileBytes(LangPath());
        // At the end of the section, so that they win over the shipped keys.
        lang.insert(lang.indexOf("\n[", 1) + 1, commonLines);
        WriteSideFile(QStringLiteral("lang.ini"), lang);
    }
    TfrmInterface& Shown()
    {
        TfrmInterface& w = Window();
        w.show();
        Activate();
        return w;
    }
    // Runs the sheet with `play` acting on it as the user.
    SetupSheetResult Run(const std::function<void(QDialog*)>& play,
                         const QString& pdf = QStringLiteral("/home/user/Race Day.pdf"))
    {
        ui.dialogHooks[kSheet] = play;
        return Window().RunSetupSheet(pdf);
    }
    static QRadioButton* Radio(QDialog* d, int k)
    {
        return d->findChild<QRadioButton*>(QStringLiteral("RadioButton%1").arg(k));
    }
    static void ClickRadio(QDialog* d, int k)
    {
        QRadioButton* rb = Radio(d, k);
        ASSERT_TRUE(rb && rb->isVisible()) << k;
        QTest::mouseClick(rb, Qt::LeftButton, {}, QPoint(8, rb->height() / 2));
    }
    static void Press(QDialog* d, const char* button)
    {
        QTest::mouseClick(d->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    }
    static QStringList Checked(QDialog* d)
    {
        QStringList out;
        for (int k = 1; k <= 11; ++k)
            if (Radio(d, k)->isChecked()) out << Radio(d, k)->objectName();
        return out;
    }
    int StoredIndex(const char* key) const
    {
        return IniFile::Load(LangPath()).ReadInteger(QStringLiteral("common"), QString::fromLatin1(key), -100);
    }
};

TEST_F(SetupSheet, OkKeepsTheChoicesInLangIniAndTheNextSheetOpensWithThem)
{
    // A file saved by an editor that puts a byte-order mark first.
    WriteSideFile(QStringLiteral("lang.ini"), "\xEF\xBB\xBF" + ReadFileBytes(LangPath()));
    Shown();
    // The choices the user makes by mouse and keys, and what the next sheet shows.
    const SetupSheetResult r = Run([](QDialog* d) {
        EXPECT_EQ(Checked(d), QStringList({"RadioButton1", "RadioButton3", "RadioButton6", "RadioButton9"}));
        ClickRadio(d, 2);
        ClickRadio(d, 5);   // traction HIGH
        ClickRadio(d, 7);
        ClickRadio(d, 11);
        auto* rotor = d->findChild<QComboBox*>(QStringLiteral("eRotor"));
        rotor->setFocus();
        QTest::keyClick(rotor, Qt::Key_Down);
        Press(d, "btnOk");
    });
    EXPECT_TRUE(r.accepted);

    const QByteArray saved = ReadFileBytes(LangPath());
    EXPECT_FALSE(saved.startsWith("\xEF\xBB\xBF"));
    const struct {
        const char* key;
        int value;
    } expected[] = {{"export_rotor_index", 1},    {"export_ecs_index", 0},     {"export_track_index", 1},
                    {"export_traction_index", 2}, {"export_surface_index", 1}, {"export_type_index", 2}};
    qsizetype previous = saved.indexOf("[common]");
    for (const auto& e : expected) {
        EXPECT_EQ(StoredIndex(e.key), e.value) << e.key;
        // Written in this order, in section common.
        const qsizetype at = saved.indexOf(QByteArray(e.key) + '=');
        EXPECT_GT(at, previous) << e.key;
        previous = at;
    }
    // The rest of the file is still there, after section common.
    EXPECT_GT(saved.indexOf("[ROAD_ESC]"), previous);
    EXPECT_TRUE(saved.contains("engexport_track_items=INDOOR|OUTDOOR"));

    ui.shown.clear();
    Run([](QDialog* d) {
        EXPECT_EQ(Checked(d), QStringList({"RadioButton2", "RadioButton5", "RadioButton7", "RadioButton11"}));
        EXPECT_EQ(Radio(d, 5)->text(), QStringLiteral("HIGH"));
        EXPECT_EQ(d->findChild<QComboBox*>(QStringLiteral("eRotor"))->currentIndex(), 1);
        Press(d, "btnCancel");
    });
    EXPECT_EQ(ui.Texts(QStringLiteral("modal")).size(), 1);   // the sheet, and no message
}

TEST_F(SetupSheet, CancelOrClosingLeavesLangIniByteIdentical)
{
    Shown();
    const QByteArray before = ReadFileBytes(LangPath());
    const std::pair<const char*, std::function<void(QDialog*)>> ways[] = {
        {"Cancel", [](QDialog* d) { Press(d, "btnCancel"); }},
        {"Escape", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
        {"window closed", [](QDialog* d) { d->close(); }},
    };
    for (const auto& row : ways) {
        const char* const way = row.first;
        const auto& close = row.second;
        const SetupSheetResult r = Run([&close](QDialog* d) {
            ClickRadio(d, 5);
            ClickRadio(d, 2);
            close(d);
        });
        EXPECT_FALSE(r.accepted) << way;
        EXPECT_TRUE(r.headerJpeg.isEmpty()) << way;
        EXPECT_EQ(ReadFileBytes(LangPath()), before) << way;
        // Nor is the copy in use changed: the next sheet starts as before.
        Run([way](QDialog* d) {
            EXPECT_EQ(Checked(d), QStringList({"RadioButton1", "RadioButton3", "RadioButton6", "RadioButton9"})) << way;
            Press(d, "btnCancel");
        });
    }
}

TEST_F(SetupSheet, IndexesOutsideTheirGroupChooseNothingAndShortListsHideButtons)
{
    ShipLangWith("export_track_index=-1\nexport_traction_index=3\nexport_surface_index=2\nexport_type_index=7\n"
                 "export_ecs_index=3\nexport_rotor_index=-1\n"
                 "engexport_surface_items=ASPHALT|CARPET\nengexport_type_items=TECHNICAL|MIXED|FAST|OVAL\n"
                 // Not a list the value-list reader takes (a step of 0): shown as written.
                 "engexport_track_items=1-3/0|OVAL\n");
    Shown();
    const SetupSheetResult r = Run([](QDialog* d) {
        // Surface index 2 points past a list of two: its third button is hidden, none checked.
        EXPECT_EQ(Checked(d), QStringList());
        EXPECT_FALSE(Radio(d, 8)->isVisible());
        EXPECT_EQ(Radio(d, 7)->text(), QStringLiteral("CARPET"));
        // A longer list shows its first entries only.
        EXPECT_EQ(Radio(d, 11)->text(), QStringLiteral("FAST"));
        EXPECT_EQ(Radio(d, 1)->text(), QStringLiteral("1-3/0"));
        EXPECT_EQ(Radio(d, 2)->text(), QStringLiteral("OVAL"));
        for (const char* name : {"eEcs", "eRotor"}) {
            auto* combo = d->findChild<QComboBox*>(QString::fromLatin1(name));
            EXPECT_EQ(combo->currentIndex(), -1) << name;
            EXPECT_EQ(combo->currentText(), QString()) << name;
        }
        ClickRadio(d, 10);
        Press(d, "btnOk");
    });
    ASSERT_TRUE(r.accepted);
    // A group left without a choice keeps its stored index; the lists store -1 for none.
    EXPECT_EQ(StoredIndex("export_track_index"), -1);
    EXPECT_EQ(StoredIndex("export_traction_index"), 3);
    EXPECT_EQ(StoredIndex("export_surface_index"), 2);
    EXPECT_EQ(StoredIndex("export_type_index"), 1);
    EXPECT_EQ(StoredIndex("export_ecs_index"), -1);
    EXPECT_EQ(StoredIndex("export_rotor_index"), -1);
}

TEST_F(SetupSheet, OtherMakesTheListTakeFreeTextInBothLanguages)
{
    TfrmInterface& w = Shown();
    for (const bool chinese : {false, true}) {
        (chinese ? w.Chinese1 : w.English1)->trigger();
        const QString other = chinese ? QString::fromUtf8("其他") : QStringLiteral("Other");
        const SetupSheetResult r = Run([&](QDialog* d) {
            auto* ecs = d->findChild<QComboBox*>(QStringLiteral("eEcs"));
            // The second language opens on the entry the first one kept.
            EXPECT_EQ(ecs->currentIndex(), chinese ? 2 : 0);
            EXPECT_EQ(ecs->isEditable(), chinese);
            ecs->setFocus();
            QTest::keyClick(ecs, Qt::Key_Up);
            QTest::keyClick(ecs, Qt::Key_Up);
            EXPECT_FALSE(ecs->isEditable());
            QTest::keyClick(ecs, Qt::Key_End);
            ASSERT_EQ(ecs->currentText(), other);
            ASSERT_TRUE(ecs->isEditable());
            QTest::keyClicks(ecs->lineEdit(), QStringLiteral("Z3 proto"));
            EXPECT_EQ(ecs->currentText(), QStringLiteral("Z3 proto"));
            EXPECT_EQ(ecs->currentIndex(), 2);
            // Another entry makes the box read-only again, and Other free once more.
            // The first key goes where the user typed: the box's own text field.
            QTest::keyClick(ecs->lineEdit(), Qt::Key_Up);
            EXPECT_EQ(ecs->currentText(), QStringLiteral("B"));
            QTest::keyClick(ecs, Qt::Key_Up);
            EXPECT_EQ(ecs->currentText(), QStringLiteral("A"));
            EXPECT_FALSE(ecs->isEditable());
            QTest::keyClick(ecs, Qt::Key_End);
            ASSERT_TRUE(ecs->isEditable());
            QTest::keyClicks(ecs->lineEdit(), QStringLiteral("Z4"));
            Press(d, "btnOk");
        });
        ASSERT_TRUE(r.accepted);
        EXPECT_EQ(StoredIndex("export_ecs_index"), 2);
        // The next sheet opens on Other, ready for text.
        Run([&](QDialog* d) {
            auto* ecs = d->findChild<QComboBox*>(QStringLiteral("eEcs"));
            EXPECT_EQ(ecs->currentText(), other);
            EXPECT_TRUE(ecs->isEditable());
            Press(d, "btnCancel");
        });
    }
}

TEST_F(SetupSheet, TextsFollowTheLanguageAndTheReportFile)
{
    TfrmInterface& w = Shown();
    w.m_escInfo.firmware = "R21.3";
    struct Case {
        bool chinese;
        const char* caption;
        const char* traction;
        const char* high;
        const char* ok;
    } cases[] = {
        {false, "Race Setup Sheet", "TRACTION:", "HIGH", "Ok"},
        {true, "比赛设置单", "抓地力：", "高", "确定"},
    };
    for (const Case& c : cases) {
        (c.chinese ? w.Chinese1 : w.English1)->trigger();
        Run(
            [&c](QDialog* d) {
                EXPECT_EQ(d->windowTitle(), QString::fromUtf8(c.caption));
                EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("lTraction"))->text(), QString::fromUtf8(c.traction));
                EXPECT_EQ(Radio(d, 5)->text(), QString::fromUtf8(c.high));
                EXPECT_EQ(d->findChild<QPushButton*>(QStringLiteral("btnOk"))->text(), QString::fromUtf8(c.ok));
                auto field = [d](const char* box) {
                    return d->findChild<QWidget*>(QString::fromLatin1(box))->findChild<QLineEdit*>()->text();
                };
                EXPECT_EQ(field("eDriver"), QStringLiteral("Race Day.v2"));
                EXPECT_EQ(field("eDate"), QDate::currentDate().toString(Qt::ISODate));
                EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("eVersion"))->text(), QStringLiteral("R21.3"));
                EXPECT_EQ(d->size(), QSize(749, 287));
                const QPoint offset = d->geometry().center() - d->parentWidget()->geometry().center();
                EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
                Press(d, "btnCancel");
            },
            QStringLiteral("/tmp/reports/Race Day.v2.pdf"));
    }
}

TEST_F(SetupSheet, WithoutSheetKeysTheBuiltInTextsApply)
{
    WriteSideFile(QStringLiteral("lang.ini"), "[common]\nlang=0\n");
    Shown();
    Run([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Input"));
        EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("lEcs"))->text(), QStringLiteral("ECS/Firmware Version:"));
        EXPECT_EQ(Radio(d, 2)->text(), QStringLiteral("DOTDOOR"));
        EXPECT_EQ(Radio(d, 8)->text(), QStringLiteral("CARPET"));
        EXPECT_EQ(d->findChild<QComboBox*>(QStringLiteral("eRotor"))->count(), 2);
        Press(d, "btnCancel");
    });
}

TEST_F(SetupSheet, HeaderIsAJpegOfThePanelWithTheLogoFile)
{
    // A plain red logo file: the picture must show it at the logo's place.
    QImage red(300, 96, QImage::Format_RGB32);
    red.fill(Qt::red);
    red.save(SideFolder() + QStringLiteral("pdflogo.jpg"), "JPG", 100);
    Shown();
    QPoint logoCentre;
    const SetupSheetResult r = Run([&logoCentre](QDialog* d) {
        auto* logo = d->findChild<QLabel*>(QStringLiteral("Image1"));
        logoCentre = logo->geometry().center();
        Press(d, "btnOk");
    });
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.panelSize, QSize(749, 248));
    const QImage header = QImage::fromData(r.headerJpeg, "JPG");
    ASSERT_FALSE(header.isNull());
    EXPECT_EQ(header.size(), r.panelSize);
    const QColor c = header.pixelColor(logoCentre);
    EXPECT_GT(c.red(), 200);
    EXPECT_LT(c.green(), 60);
    EXPECT_LT(c.blue(), 60);
}

TEST_F(SetupSheet, AMissingLogoFileLeavesTheStoredLogo)
{
    QFile::remove(SideFolder() + QStringLiteral("pdflogo.jpg"));
    Shown();
    Run([](QDialog* d) {
        const QPixmap logo = d->findChild<QLabel*>(QStringLiteral("Image1"))->pixmap();
        EXPECT_FALSE(logo.isNull());
        Press(d, "btnCancel");
    });
}

TEST_F(SetupSheet, AFolderThatTakesNoFileGivesAMessageAndTheReportGoesOn)
{
    Shown();
    // Two ways the file cannot be replaced: a folder without write access
    // (not for a user who may write anywhere), and a folder in its place.
    const std::pair<const char*, std::function<bool()>> blocks[] = {
        {"read-only folder",
         [this] {
             QFile::setPermissions(SideFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
             QFile probe(SideFolder() + QStringLiteral("probe"));
             const bool blocked = !probe.open(QIODevice::WriteOnly);
             if (!blocked) probe.remove();
             return blocked;
         }},
        {"folder named lang.ini",
         [this] {
             QFile::remove(LangPath());
             return QDir().mkpath(LangPath() + QStringLiteral("/inside"));
         }},
    };
    int traction = 2;
    for (const auto& row : blocks) {
        const char* const how = row.first;
        const bool blocked = row.second();
        const QByteArray before = ReadFileBytes(LangPath());
        ui.shown.clear();
        const SetupSheetResult r = Run([traction](QDialog* d) {
            ClickRadio(d, traction + 3);
            Press(d, "btnOk");
        });
        QFile::setPermissions(SideFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (!blocked) continue;   // this user writes anywhere: nothing to see here
        EXPECT_TRUE(r.accepted) << how;
        EXPECT_FALSE(r.headerJpeg.isEmpty()) << how;
        EXPECT_EQ(ReadFileBytes(LangPath()), before) << how;
        const QStringList modal = ui.Texts(QStringLiteral("modal"));
        ASSERT_EQ(modal.size(), 2) << how;   // the sheet, then the message
        EXPECT_EQ(modal[1], QStringLiteral("The choices of the setup sheet could not be saved to %1. The report goes "
                                           "on without them.")
                                .arg(LangPath()))
            << how;
        // The choice still holds for the next sheet of this run.
        Run([traction, how](QDialog* d) {
            EXPECT_TRUE(Radio(d, traction + 3)->isChecked()) << how;
            Press(d, "btnCancel");
        });
        --traction;
    }
    EXPECT_TRUE(QFileInfo(LangPath()).isDir());
}

TEST_F(SetupSheet, AHoldOnTheFileCopyIsNotChangedByTheWriteBack)
{
    TfrmInterface& w = Shown();
    // What a definition load on the worker thread keeps while it reads.
    const SharedIni held = w.LangIni();
    Run([](QDialog* d) {
        ClickRadio(d, 5);
        Press(d, "btnOk");
    });
    EXPECT_EQ(held->ReadInteger(QStringLiteral("common"), QStringLiteral("export_traction_index"), 0), 0);
    EXPECT_EQ(w.LangIni()->ReadInteger(QStringLiteral("common"), QStringLiteral("export_traction_index"), 0), 2);
}

} // namespace
