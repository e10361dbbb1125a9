// The settings text file over plain-data page controls: the choice-list
// layout, the exact file an export writes, and an import that takes a whole
// valid section or nothing.

#include "pagerig.h"

#include "tools/settingsfile.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Padding of n spaces, so an expected choice line reads as an entry followed by its fill.
QString Blanks(int n) { return QString(n, u' '); }

// One row of the layout table: the entries in page order, the chosen index (-1 for none), the
// layout as column width in bytes then entries per line, and the lines expected back. The {10, 2}
// row shows the layout's order: "A" gets nine blanks and "B" starts the second column.
struct ChoiceCase {
    const char* what;
    QStringList entries;
    int chosen;
    ChoiceLayout layout;
    QStringList lines;
};

class ChoiceLinesTable : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChoiceLinesTable, LaysOutTheEntries)
{
    const ChoiceCase& c = GetParam();
    EXPECT_EQ(ChoiceLines(c.entries, c.chosen, c.layout), c.lines) << c.what;
}

// Ten characters but 30 bytes. A width counted in characters would leave 20 blanks after it, so
// the row that expects none shows that columns are measured in UTF-8 bytes.
const QString kTenHan = QString::fromUtf8("一二三四五六七八九十");   // 30 bytes of UTF-8

// In the first row "B(+)" is four bytes, so 26 blanks bring it to the 30-byte column. The chosen
// mark counts toward the entry's width, and the last entry of a line gets no trailing blanks.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ChoiceLinesTable,
    ::testing::Values(
        ChoiceCase{"chosen entry marked, fourth entry on a line of its own",
                   {"A", "B", "C", "D"}, 1, {30, 3},
                   {"A" + Blanks(29) + "B(+)" + Blanks(26) + "C", "D"}},
        ChoiceCase{"seven short entries in three columns make three lines",
                   {"1", "2", "3", "4", "5", "6", "7"}, -1, {30, 3},
                   {"1" + Blanks(29) + "2" + Blanks(29) + "3", "4" + Blanks(29) + "5" + Blanks(29) + "6", "7"}},
        ChoiceCase{"a wide entry of 30 bytes gets no blanks; the next follows directly",
                   {kTenHan, "B", "C"}, -1, {30, 3},
                   {kTenHan + "B" + Blanks(29) + "C"}},
        ChoiceCase{"a line longer than the columns allow ends early",
                   {QString(70, u'x'), "B", "C"}, -1, {30, 3},
                   {QString(70, u'x'), "B" + Blanks(29) + "C"}},
        ChoiceCase{"default marker kept, chosen default marked after it",
                   {"Soft(*)", "Hard"}, 0, {30, 3},
                   {"Soft(*)(+)" + Blanks(20) + "Hard"}},
        ChoiceCase{"no chosen entry: no mark", {"A", "B"}, -1, {10, 2}, {"A" + Blanks(9) + "B"}},
        ChoiceCase{"a column count below 1 puts one entry on each line", {"A", "B"}, 0, {30, 0}, {"A(+)", "B"}},
        ChoiceCase{"no entries, no lines", {}, -1, {30, 3}, {}}));

// Two pages: a list, a track bar, an item without control and a statistic on
// the first; a custom value and a curve after a group box on the second,
// whose group list also names two items the definition does not have.
struct FileRig : PageRig {
    // The six items become Item 1 to Item 6 (indices 0 to 5) in the order they are added. The text
    // of each holds its choices, with (*) on the default.
    FileRig()
    {
        def.tabCount = 2;
        def.site.enabled = true;
        AddItem(0, QStringLiteral("Low|Mid(*)|High"));
        AddItem(5, QStringLiteral("0|25|50(*)|75|100"));
        AddItem(7);
        AddItem(10);
        ITEM& custom = AddItem(1, QStringLiteral("Soft(*)|Hard|Custom"));
        custom.mincustom = QStringLiteral("5");
        custom.maxcustom = QStringLiteral("95");
        AddItem(12, QStringLiteral("Linear(*)|Custom"));
        def.tabs[0].group = QStringLiteral("0,1,2,3");
        // "-" is the group box. Indices 6 and 99 lie past the last item, 5, yet exports written
        // from these pages still import as Ok.
        def.tabs[1].group = QStringLiteral("-,4,5,6,99");
        Build();
        // 50 is also the track bar's (*) default; the export writes it as 2=50.0.
        surface.At(EditName(1)).value = 50;
        // Added by hand beside the built items. With def.site.enabled these controls give the
        // [Mode: ] and [Name: ] blocks and the name= key, and the list at index 1 exports as
        // Street.
        surface.Add(ModeLabelName, ControlKind::Label).text = QStringLiteral("Mode");
        surface.AddCombo(ModeComboName, {QStringLiteral("Race"), QStringLiteral("Street")}, 1);
        surface.Add(ModeNameBox, ControlKind::TextBox).text = QStringLiteral("PIT");
    }
    // Decodes the export's UTF-8 bytes so the tests compare text. The default ChoiceLayout pads
    // columns to 30 bytes, as ExpectedExport shows.
    QString Export(const SettingsFileDevice& device = kDevice)
    {
        return QString::fromUtf8(SettingsExportText(surface, def, device, ChoiceLayout{}));
    }
    SettingsImport Import(const QString& file, const SettingsFileDevice& device = kDevice)
    {
        return ReadSettingsImport(file.toUtf8(), surface, def, device);
    }
    // Model, hardware and firmware texts; joined by spaces they name the section [ROAD HW1 FW2]
    // that imports look for.
    static inline const SettingsFileDevice kDevice{QStringLiteral("ROAD"), QStringLiteral("HW1"), QStringLiteral("FW2")};
};

// 128 hex digits, "04" repeated 64 times, so 64 bytes. The refusal cases cut it to 126 digits to
// make it one byte short.
const QString kCurve = QString(128, u'0').replace(QStringLiteral("00"), QStringLiteral("04"));

// The exact export of FileRig: the device report, then the Setting block with the mode controls
// and each item in page order, then the section of keys. Lists write their index plus one, so Mid
// at index 1 gives 1=2 and Soft at index 0 gives 5=1. Items 3 and 4 leave one blank line each and
// no key. The custom and curve items add a t key for their value or table.
QString ExpectedExport()
{
    const QStringList lines = {
        "------------ESC Info------------",
        "Controller: ROAD",
        "Hardware version: HW1",
        "Firmware version: FW2",
        "",
        "------------Setting------------",
        "[Mode: ]",
        "Street",
        "",
        "[Name: ]",
        "PIT",
        "",
        "1.[Item 1]",
        "Low" + Blanks(27) + "Mid(*)(+)" + Blanks(21) + "High",
        "",
        "2.[Item 2]",
        "Min:0.0",
        "Max:100.0",
        "Val:50.0",
        "",
        "",
        "",
        "5.[Item 5]",
        "Soft(*)(+)" + Blanks(20) + "Hard" + Blanks(26) + "Custom",
        "Min:5.0",
        "Max:95.0",
        "Val:5.0",
        "",
        "6.[Item 6]",
        "Linear(*)(+)" + Blanks(18) + "Custom",
        "",
        "[ROAD HW1 FW2]",
        "name=PIT",
        "1=2",
        "2=50.0",
        "5=1",
        "5t=5.0",
        "6=1",
        "6t=" + kCurve,
    };
    // CRLF ends every line, the last one included.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

TEST(SettingsExport, WritesTheReportThenTheSectionInPageOrder)
{
    FileRig rig;
    EXPECT_EQ(rig.Export(), ExpectedExport());
}

TEST(SettingsExport, IsUtf8WithoutByteOrderMarkAndCrLfAfterEveryLine)
{
    FileRig rig;
    // Two Han characters check that the name is written as raw UTF-8 bytes.
    rig.surface.At(ModeNameBox).text = QString::fromUtf8("赛道");
    const QByteArray bytes = SettingsExportText(rig.surface, rig.def, FileRig::kDevice, ChoiceLayout{});
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains("name=\xE8\xB5\x9B\xE9\x81\x93\r\n"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // Equal counts mean each LF follows a CR and each CR precedes an LF, so no lone line end is
    // left in the file.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
    EXPECT_EQ(bytes.count("\r"), bytes.count("\r\n"));
}

TEST(SettingsExport, WithoutModeSelectorTheItemsFollowTheSettingsLine)
{
    FileRig rig;
    // Without the mode selector the [Mode: ] and [Name: ] blocks and the name= key all go. Only a
    // blank line stays between the Setting header and the first item.
    rig.def.site.enabled = false;
    const QStringList lines = rig.Export().split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 9);
    EXPECT_EQ(lines[5], QStringLiteral("------------Setting------------"));
    EXPECT_EQ(lines[6], QString());
    EXPECT_EQ(lines[7], QStringLiteral("1.[Item 1]"));
    EXPECT_FALSE(rig.Export().contains(QStringLiteral("name=")));
}

TEST(SettingsExport, ListWithoutChoiceExportsZeroAndNoMark)
{
    FileRig rig;
    // -1 is no choice. The export writes its index plus one, 0, and marks no entry.
    rig.surface.At(ComboName(0)).index = -1;
    const QString text = rig.Export();
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n1=0\r\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("Mid(*)(+)")));
}

TEST(SettingsExport, NumbersUseOneDecimalHalvesToEven)
{
    FileRig rig;
    // 12.25 is exact in binary, so it is a true tie and rounds to the even 12.2. -2.5 needs no
    // rounding and, though below the custom minimum of 5, is written as set.
    rig.surface.At(EditName(1)).value = 12.25;
    rig.surface.At(EditName(4)).value = -2.5;
    const QString text = rig.Export();
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n2=12.2\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n5t=-2.5\r\n")));
}

TEST(SettingsExport, OfflineHeaderHasTheModelAndTwoBlanksAndImportsOnlyThere)
{
    FileRig rig;
    // Empty hardware and firmware still leave their separating spaces in the header, while
    // SettingsSectionName gives only the model. The same texts find the section on import; another
    // model, or the online device, does not.
    const SettingsFileDevice offline{QStringLiteral("ROAD"), {}, {}};
    const QString text = rig.Export(offline);
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n[ROAD  ]\r\n")));
    EXPECT_EQ(SettingsSectionName(offline), QStringLiteral("ROAD"));
    EXPECT_EQ(rig.Import(text, offline).status, SettingsImport::Status::Ok);
    EXPECT_EQ(rig.Import(text, {QStringLiteral("MARINE"), {}, {}}).status, SettingsImport::Status::OtherDevice);
    EXPECT_EQ(rig.Import(text).status, SettingsImport::Status::OtherDevice);
}

// The page state an import must bring back.
struct Snapshot {
    QString name;
    std::vector<int> combos;
    double track = 0;
    double spin = 0;
    QString curve;
    // The defaulted comparison covers every field, so EXPECT_EQ and ASSERT_NE see any one that
    // differs.
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(FileRig& rig)
{
    Snapshot s;
    s.name = rig.surface.Text(ModeNameBox);
    // Item 0 is the plain list, 4 the custom value's list and 5 the curve's list. Item 1 is read
    // as a track bar, 4 as a spin box and 5's table as text.
    for (int k : {0, 4, 5}) s.combos.push_back(rig.surface.ComboIndex(ComboName(k)));
    s.track = rig.surface.TrackValue(EditName(1));
    s.spin = rig.surface.SpinValue(EditName(4));
    s.curve = rig.surface.Text(EditName(5));
    return s;
}

// Moves every field Take records away from what FileRig builds. A later equality then shows an
// import set each one back, or that a refusal left them alone.
void ChangeEverything(FileRig& rig)
{
    rig.surface.SetText(ModeNameBox, QStringLiteral("OTHER"));
    rig.surface.At(ComboName(0)).index = 2;
    rig.surface.At(ComboName(4)).index = 2;
    rig.surface.At(ComboName(5)).index = 1;
    rig.surface.SetTrackValue(EditName(1), 75);
    rig.surface.SetSpinValue(EditName(4), 42.5);
    rig.surface.SetText(EditName(5), QString(128, u'F'));
}

TEST(SettingsImport, BringsBackWhatWasExportedListBeforeItsTable)
{
    FileRig rig;
    // The custom list on its third entry and a new spin value, so the round trip carries values
    // the constructor did not set.
    rig.surface.At(ComboName(4)).index = 2;
    rig.surface.SetSpinValue(EditName(4), 33.5);
    const Snapshot before = Take(rig);
    const QString text = rig.Export();
    ChangeEverything(rig);
    ASSERT_NE(Take(rig), before);

    // When the curve's list handler runs, its table is not set yet.
    QString tableWhenListChanged;
    // Records the curve table at the moment its list's change fires. The import sets a list before
    // its table, so this still sees the 'F' table from ChangeEverything.
    rig.surface.onComboChange = [&](const QString& name) {
        if (name == ComboName(5)) tableWhenListChanged = rig.surface.Text(EditName(5));
    };
    // Cleared so the changes checked later come from the import alone. There is one per list in
    // page order, including item 4's, whose index stays at 2 throughout.
    rig.surface.changes.clear();
    const SettingsImport import = rig.Import(text);
    ASSERT_EQ(import.status, SettingsImport::Status::Ok);
    ApplySettingsImport(rig.surface, import);
    EXPECT_EQ(Take(rig), before);
    EXPECT_EQ(rig.surface.changes, (QStringList{ComboName(0), ComboName(4), ComboName(5)}));
    EXPECT_EQ(tableWhenListChanged, QString(128, u'F'));
    // The mode selector is not the import's.
    EXPECT_EQ(rig.surface.ComboIndex(ModeComboName), 1);
}

// Every control the pages show needs its key: a file cut short or missing a
// key of any kind of control is refused whole, naming all that is missing.
TEST(SettingsImport, MissingKeysAreRefusedAndNamed)
{
    // Each case names the section entries it deletes, the keys the import must report missing, and
    // for each key the item it belongs to. The mode name belongs to no item, hence the empty name.
    // Key 1 is absent from this table because a file without it is refused as OtherDevice.
    const struct {
        const char* what;
        QStringList removed;   // entries taken out of the section
        QStringList missing;
        QStringList items;
    } cases[] = {
        {"track bar", {"2=50.0"}, {"2"}, {"Item 2"}},
        {"custom value's list", {"5=1"}, {"5"}, {"Item 5"}},
        {"custom value", {"5t=5.0"}, {"5t"}, {"Item 5"}},
        {"curve's list", {"6=1"}, {"6"}, {"Item 6"}},
        {"curve table", {"6t=" + kCurve}, {"6t"}, {"Item 6"}},
        {"mode name", {"name=PIT"}, {"name"}, {""}},
        {"cut short after the track bar", {"5=1", "5t=5.0", "6=1", "6t=" + kCurve}, {"5", "5t", "6", "6t"},
         {"Item 5", "Item 5", "Item 6", "Item 6"}},
    };
    for (const auto& c : cases) {
        FileRig rig;
        QString text = rig.Export();
        for (const QString& entry : c.removed) {
            // The match must begin after a line feed, so the deleted text is a whole line of the
            // section.
            ASSERT_TRUE(text.contains(u'\n' + entry + QStringLiteral("\r\n"))) << c.what;
            text.remove(entry + QStringLiteral("\r\n"));
        }
        ChangeEverything(rig);
        const Snapshot changed = Take(rig);
        const SettingsImport import = rig.Import(text);
        EXPECT_EQ(import.status, SettingsImport::Status::Missing) << c.what;
        EXPECT_EQ(import.missing, c.missing) << c.what;
        EXPECT_EQ(import.missingItems, c.items) << c.what;
        // A refusal carries no values, so applying it below must leave the changed page state as
        // it was.
        EXPECT_TRUE(import.values.empty()) << c.what;
        ApplySettingsImport(rig.surface, import);
        EXPECT_EQ(Take(rig), changed) << c.what;
    }
}

TEST(SettingsImport, ReadsTheSectionAsTheIniReaderDoes)
{
    FileRig rig;
    QString text = rig.Export();
    // Byte-order mark, other letter case, and the last of two equal keys.
    text.replace(QStringLiteral("[ROAD HW1 FW2]"), QStringLiteral("[road hw1 fw2]"));
    // Later copies of keys 1 and 2. 1=3 picks index 2, High, and 2=75 is a track position written
    // without a decimal; both win over the earlier entries.
    text += QStringLiteral("1=3\r\n2=75\r\n");
    const SettingsImport import = ReadSettingsImport("\xEF\xBB\xBF" + text.toUtf8(), rig.surface, rig.def, FileRig::kDevice);
    ASSERT_EQ(import.status, SettingsImport::Status::Ok);
    ApplySettingsImport(rig.surface, import);
    EXPECT_EQ(rig.surface.ComboIndex(ComboName(0)), 2);
    EXPECT_EQ(rig.surface.TrackValue(EditName(1)), 75);
}

struct RefusalCase {
    const char* what;
    QString from;   // a line of the export
    QString to;     // its replacement ("" removes it)
    SettingsImport::Status status;
    // The key the refusal names; empty for OtherDevice, which names none.
    QString key;
};

class ImportRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ImportRefusals, ChangeNothing)
{
    const RefusalCase& c = GetParam();
    FileRig rig;
    QString text = rig.Export();
    ASSERT_TRUE(text.contains(c.from + QStringLiteral("\r\n"))) << c.what;
    // An empty replacement deletes the line together with its CRLF instead of leaving a blank
    // line.
    text.replace(c.from + QStringLiteral("\r\n"), c.to.isEmpty() ? QString() : c.to + QStringLiteral("\r\n"));
    ChangeEverything(rig);
    const Snapshot changed = Take(rig);
    // Cleared so the last check shows that no list change fired at all, not merely that the state
    // ended unchanged.
    rig.surface.changes.clear();

    const SettingsImport import = rig.Import(text);
    EXPECT_EQ(import.status, c.status) << c.what;
    EXPECT_EQ(import.key, c.key) << c.what;
    EXPECT_TRUE(import.values.empty()) << c.what;
    ApplySettingsImport(rig.surface, import);
    EXPECT_EQ(Take(rig), changed) << c.what;
    EXPECT_TRUE(rig.surface.changes.isEmpty()) << c.what;
}

using St = SettingsImport::Status;
// A missing or empty key 1 counts as another device's file, not as a bad value. 4294967298 is 2^32
// + 2, so a reading that wrapped to 32 bits would find the valid entry 2. Track values must hit a
// position 0, 25, 50, 75 or 100, and 60 falls between two. 1e999 does not fit a double and is
// Invalid, unlike 96.0, which reads but lies outside 5 to 95. 126 hex digits are 63 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportRefusals,
    ::testing::Values(
        RefusalCase{"another firmware", "[ROAD HW1 FW2]", "[ROAD HW1 FW3]", St::OtherDevice, {}},
        RefusalCase{"key 1 empty", "1=2", "1=", St::OtherDevice, {}},
        RefusalCase{"key 1 missing", "1=2", "", St::OtherDevice, {}},
        RefusalCase{"list past its last entry", "1=2", "1=4", St::Invalid, "1"},
        RefusalCase{"list entry beyond the integers", "1=2", "1=4294967298", St::Invalid, "1"},
        RefusalCase{"negative list entry", "5=1", "5=-1", St::Invalid, "5"},
        RefusalCase{"list entry not a number", "5=1", "5=one", St::Invalid, "5"},
        RefusalCase{"list entry with a group separator", "5=1", "5=1,000", St::Invalid, "5"},
        RefusalCase{"track value not a number", "2=50.0", "2=fifty", St::Invalid, "2"},
        RefusalCase{"track value not finite", "2=50.0", "2=nan", St::Invalid, "2"},
        RefusalCase{"track value with group separators", "2=50.0", "2=1,000.0", St::Invalid, "2"},
        RefusalCase{"track value above the range", "2=50.0", "2=125.0", St::OutOfRange, "2"},
        RefusalCase{"track value below the range", "2=50.0", "2=-25.0", St::OutOfRange, "2"},
        RefusalCase{"track value between two positions", "2=50.0", "2=60.0", St::OutOfRange, "2"},
        RefusalCase{"track value beyond the integers", "2=50.0", "2=4294967299", St::OutOfRange, "2"},
        RefusalCase{"custom value empty", "5t=5.0", "5t=", St::Invalid, "5t"},
        RefusalCase{"custom value out of any range", "5t=5.0", "5t=1e999", St::Invalid, "5t"},
        RefusalCase{"custom value above its range", "5t=5.0", "5t=96.0", St::OutOfRange, "5t"},
        RefusalCase{"custom value below its range", "5t=5.0", "5t=4.0", St::OutOfRange, "5t"},
        RefusalCase{"custom value finer than the box", "5t=5.0", "5t=33.5", St::OutOfRange, "5t"},
        RefusalCase{"curve table one byte short", "6t=" + kCurve, "6t=" + kCurve.left(126), St::Invalid, "6t"},
        RefusalCase{"curve table not hex", "6t=" + kCurve, "6t=" + kCurve.left(126) + "0G", St::Invalid, "6t"}));

TEST(SettingsImport, RefusesAFileLargerThanAnySettingsFile)
{
    FileRig rig;
    QByteArray big = rig.Export().toUtf8();
    // Pads the file with one line of semicolons to one byte past MaxSettingsFileSize. Chopping
    // back to the limit itself gives Ok, so a file of exactly that size is accepted and the
    // padding line is ignored.
    big.append(MaxSettingsFileSize + 1 - big.size(), ';');
    EXPECT_EQ(ReadSettingsImport(big, rig.surface, rig.def, FileRig::kDevice).status, St::TooLarge);
    big.chop(1);
    EXPECT_EQ(ReadSettingsImport(big, rig.surface, rig.def, FileRig::kDevice).status, St::Ok);
}

// Pages in a settings mode: item 0 chooses the mode, item 1 shows in both
// modes, and the track bar, item 2, only in the advanced one.
struct ModeRig : PageRig {
    // Mode 0 builds only items 0 and 1, then widens the group to all three after Build. The
    // definition thus still lists the track bar the basic pages lack. The mode list's index is set
    // to the mode.
    explicit ModeRig(int mode)
    {
        ITEM& modes = AddItem(0, QStringLiteral("Basic(*)|Advanced"));
        modes.ename = QStringLiteral("Settings Mode");
        AddItem(0, QStringLiteral("Low|High(*)"));
        AddItem(5, QStringLiteral("0|10|20(*)|30"));
        if (mode == 0) def.tabs[0].group = QStringLiteral("0,1");
        Build();
        def.tabs[0].group = QStringLiteral("0,1,2");
        surface.At(ComboName(0)).index = mode;
    }
    QString Export() { return QString::fromUtf8(SettingsExportText(surface, def, kDevice, ChoiceLayout{})); }
    // Reads only the kDevice section of a file, without any pages to check it against.
    SettingsSection Section(const QString& file) { return ReadSettingsSection(file.toUtf8(), kDevice); }
    static inline const SettingsFileDevice kDevice{QStringLiteral("HELI"), QStringLiteral("H5"), QStringLiteral("5.0")};
};

// A file holds the items of the settings mode it was written in; an import
// first brings the pages into that mode (the window rebuilds them), then
// sets every value of the file.
TEST(SettingsFile, AFileNamesItsSettingsModeAndTheItemsOfThatMode)
{
    ModeRig advanced(1);
    // Track bar item 2 is the file's key 3. The mode list at index 1 and High at index 1 both
    // write 2.
    advanced.surface.SetTrackValue(EditName(2), 30);
    const QString advancedFile = advanced.Export();
    EXPECT_TRUE(advancedFile.endsWith(QStringLiteral("\r\n1=2\r\n2=2\r\n3=30.0\r\n")));
    ModeRig basic(0);
    const QString basicFile = basic.Export();
    // The basic file ends after key 2, with no key for the track bar its pages lack.
    EXPECT_TRUE(basicFile.endsWith(QStringLiteral("\r\n1=1\r\n2=2\r\n")));

    // Each file into the pages of the other mode: the mode to choose first.
    const std::optional<SettingsModeChoice> toAdvanced = FileSettingsMode(basic.Section(advancedFile), basic.surface, basic.def);
    ASSERT_TRUE(toAdvanced);
    EXPECT_EQ(toAdvanced->combo, ComboName(0));
    EXPECT_EQ(toAdvanced->index, 1);
    const std::optional<SettingsModeChoice> toBasic = FileSettingsMode(advanced.Section(basicFile), advanced.surface, advanced.def);
    ASSERT_TRUE(toBasic);
    EXPECT_EQ(toBasic->index, 0);
    EXPECT_FALSE(FileSettingsMode(advanced.Section(advancedFile), advanced.surface, advanced.def));

    // Checked against pages of the wrong mode, the basic file lacks the
    // advanced item: pages must be in the file's mode before the check.
    const SettingsImport early = CheckSettingsImport(advanced.Section(basicFile), advanced.surface, advanced.def);
    EXPECT_EQ(early.status, SettingsImport::Status::Missing);
    EXPECT_EQ(early.missing, QStringList{QStringLiteral("3")});

    // Once the pages show the file's mode, every value of the file is set.
    ModeRig rebuilt(1);
    const SettingsImport import = CheckSettingsImport(rebuilt.Section(advancedFile), rebuilt.surface, rebuilt.def);
    ASSERT_EQ(import.status, SettingsImport::Status::Ok);
    ApplySettingsImport(rebuilt.surface, import);
    EXPECT_EQ(rebuilt.surface.TrackValue(EditName(2)), 30);
    // Re-exporting gives the same text, so the file passed through the import without loss.
    EXPECT_EQ(rebuilt.Export(), advancedFile);
}

TEST(SettingsImport, TrackValuesAreThePositionsTheExportWrites)
{
    // Adds a seventh item, index 6, a track bar from 0 to 1 in steps of 0.25, then rebuilds from
    // scratch. Clear drops the track value and the name box too, so both are set again.
    FileRig rig;
    // Item 6, which the second page lists already.
    rig.AddItem(5, QStringLiteral("0|0.25|0.5|0.75(*)|1"));
    rig.def.tabs[0].group = QStringLiteral("0,1,2,3");
    rig.surface.Clear();
    rig.Build();
    rig.surface.At(EditName(1)).value = 50;
    rig.surface.Add(ModeNameBox, ControlKind::TextBox).text = QStringLiteral("PIT");
    // 0.25 is a tie at one decimal and rounds to even, so the file says 7=0.2.
    rig.surface.SetTrackValue(EditName(6), 0.25);
    const QString text = rig.Export();
    ASSERT_TRUE(text.contains(QStringLiteral("\r\n7=0.2\r\n")));   // one decimal, halves to even

    // A written value is taken when it equals a position or that position's one-decimal form: 0.2
    // and 0.25 both give 0.25, and 0.8 gives 0.75. 0.3, 0.6 and 1.2 match no position and are
    // refused with the bar's range and step.
    const struct {
        const char* written;
        bool taken;
        double position;
    } cases[] = {{"0.2", true, 0.25}, {"0.25", true, 0.25}, {"0.8", true, 0.75}, {"1.0", true, 1},
                 {"0.3", false, 0}, {"0.6", false, 0}, {"1.2", false, 0}};
    for (const auto& c : cases) {
        QString file = text;
        // Written with the system locale's decimal point, which the import must read as well as
        // the export's own form.
        file.replace(QStringLiteral("\r\n7=0.2\r\n"), QStringLiteral("\r\n7=") + QString::fromLatin1(c.written).replace(u'.', QLocale::system().decimalPoint()) + "\r\n");
        // Reset to 0.5, which no case expects, so each applied position shows the import set it.
        rig.surface.SetTrackValue(EditName(6), 0.5);
        const SettingsImport import = rig.Import(file);
        ASSERT_EQ(import.status, c.taken ? St::Ok : St::OutOfRange) << c.written;
        if (!c.taken) {
            EXPECT_EQ(import.minimum, 0);
            EXPECT_EQ(import.maximum, 1);
            EXPECT_EQ(import.step, 0.25);
            continue;
        }
        ApplySettingsImport(rig.surface, import);
        EXPECT_EQ(rig.surface.TrackValue(EditName(6)), c.position) << c.written;
    }
}

// The device keeps 15 bytes of the mode name: a longer name is cut at a
// character boundary, so the box shows what a write sends.
TEST(SettingsImport, ALongModeNameIsCutToWhatTheDeviceKeeps)
{
    const struct {
        QString name;
        QString shown;
    } cases[] = {
        {QStringLiteral("ABCDEFGHIJKLMNO"), QStringLiteral("ABCDEFGHIJKLMNO")},
        {QStringLiteral("ABCDEFGHIJKLMNOPQ"), QStringLiteral("ABCDEFGHIJKLMNO")},
        {QString::fromUtf8("一二三四五六"), QString::fromUtf8("一二三四五")},   // 18 bytes
        {QString::fromUtf8("ABCDEFGHIJKL\U0001F600"), QStringLiteral("ABCDEFGHIJKL")},   // 16 bytes
        {QString::fromUtf8("ABCDEFGHIJKLM\u00E9"), QString::fromUtf8("ABCDEFGHIJKLM\u00E9")},   // 15 bytes
    };
    // Each name goes out through an export and back through an import, and the box is emptied
    // first, so what it shows came from the import. The emoji's four bytes would end at byte 16,
    // so the cut keeps only the twelve letters before it, while é ends exactly at byte 15 and
    // stays.
    for (const auto& c : cases) {
        FileRig rig;
        rig.surface.SetText(ModeNameBox, c.name);
        const SettingsImport import = rig.Import(rig.Export());
        ASSERT_EQ(import.status, St::Ok);
        rig.surface.SetText(ModeNameBox, QString());
        ApplySettingsImport(rig.surface, import);
        EXPECT_EQ(rig.surface.Text(ModeNameBox), c.shown) << c.name.toStdString();
        EXPECT_LE(rig.surface.Text(ModeNameBox).toUtf8().size(), ModeNameBytes);
    }
}

// Device texts and the mode name come from the device and may hold a line
// break; the file keeps every entry on its line and reads back on the device.
TEST(SettingsExport, LineBreaksInDeviceTextsKeepTheFileReadable)
{
    FileRig rig;
    rig.surface.SetText(ModeNameBox, QStringLiteral("PIT\nLANE"));
    // Each CR and each LF becomes one space. HW1's CR LF therefore gives two spaces, and the
    // trailing LF after FW2 leaves a space before the closing bracket.
    const SettingsFileDevice device{QStringLiteral("RO\nAD"), QStringLiteral("HW\r\n1"), QStringLiteral("FW2\n")};
    const QByteArray bytes = SettingsExportText(rig.surface, rig.def, device, ChoiceLayout{});
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
    EXPECT_EQ(bytes.count("\r"), bytes.count("\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nController: RO AD\r\n"));
    EXPECT_TRUE(bytes.contains("\r\n[RO AD HW  1 FW2 ]\r\nname=PIT LANE\r\n"));
    // Read with the same unmapped device texts, the import still finds the section, so reading
    // maps those texts as the export did.
    const SettingsImport import = ReadSettingsImport(bytes, rig.surface, rig.def, device);
    ASSERT_EQ(import.status, St::Ok);
    ApplySettingsImport(rig.surface, import);
    EXPECT_EQ(rig.surface.Text(ModeNameBox), QStringLiteral("PIT LANE"));
    // Files of devices without such texts name their section as before.
    EXPECT_EQ(SettingsSectionName(FileRig::kDevice), QStringLiteral("ROAD HW1 FW2"));
}

// Only the device's own section must be text: an old report line in another
// encoding does not stop an import, a Latin-1 name in the section does.
TEST(SettingsImport, OnlyTheDevicesSectionMustBeUtf8)
{
    FileRig rig;
    QByteArray file = rig.Export().toUtf8();
    // A byte that is not UTF-8, in a report line and in another section, still leaves the import
    // Ok.
    file.replace("Controller: ROAD", "Controller: ROAD \xE9t\xE9");
    file.append("[other]\r\nname=\xE9\r\n");
    EXPECT_EQ(ReadSettingsImport(file, rig.surface, rig.def, FileRig::kDevice).status, St::Ok);
    QByteArray comment = file;
    // A second header that differs only in case still opens the device's section, so a Latin-1
    // byte in a comment line there is refused as NotText.
    comment.append("[road hw1 fw2]\r\n; caf\xE9\r\n");
    EXPECT_EQ(ReadSettingsImport(comment, rig.surface, rig.def, FileRig::kDevice).status, St::NotText);
    QByteArray latin1 = file;
    latin1.replace("\r\nname=PIT\r\n", "\r\nname=P\xCET\r\n");
    EXPECT_EQ(ReadSettingsImport(latin1, rig.surface, rig.def, FileRig::kDevice).status, St::NotText);
}

} // namespace
