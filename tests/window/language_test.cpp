// lang.ini applied to the main window: every text in English, in Chinese and
// from the built-in defaults; the window title; the offline model list.

#include "windowfixture.h"

#include "params/definition.h"
#include "shell/widgets.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// One expected text: the object name that Control looks up, the key suffix joined to "eng" or
// "chs" in the [common] section, and the text used when no prefix applies or the key is absent.
struct TextRow {
    // Several rows share a key (Upgrade, Info, Channel1 and others), because different controls
    // take the same text.
    const char* control;
    const char* name;   // key after "chs" or "eng"
    // Compared after QString::fromUtf8, so a default may hold non-ASCII bytes.
    const char* def;    // built-in default
};

// Every control the language pass gives a text, with its key and default.
const TextRow kTexts[] = {
    {"TRAVOBUS1", "TRAVOBUS1", "TRAVOBUS"},
    {"TRAVOBUS2", "TRAVOBUS2", "TRAVOBUS UART->ESC"},
    {"TRAVOBUS3", "TRAVOBUS3", "TRAVOBUS CAN"},
    {"TRAVOBUS4", "TRAVOBUS4", "TRAVOBUS CAN->ESC"},
    {"TRAVOBUS5", "TRAVOBUS5", "TRAVOBUS ESC Param"},
    {"tabLabel1", "TabAbout", "About"},
    {"tabLabel8", "TabFirmware", "Firmware Upgrade"},
    {"tabLabel9", "TabData", "Data Recorder"},
    {"tabLabel10", "TabCale", "Speed Calculator"},
    {"tabLabel11", "Basic", "Basic"},
    {"tabLabel12", "DatabaseUpgrade", "Database Upgrade"},
    {"GroupBox1", "StateGroup", "Connection State"},
    {"Label2", "Busy", "Busy"},
    {"GroupBox2", "SettingGroup", "Setting To ESC"},
    {"btnUpdate", "Update", "Write ESC"},
    {"btnDefault", "Default", "Default"},
    {"Label9", "UpdateHelp", "Write ESC"},
    {"Label10", "DefaultHelp", "Default"},
    {"btnUpgrade", "Upgrade", "Upgrade"},
    {"Label3", "Info", "Info"},
    {"Label4", "Controller", "Controller"},
    {"Label5", "Hardware", "Hardware Version"},
    {"Label6", "Firmware", "Firmware Version"},
    {"Label7", "UpgradeFirmware", "Firmware Upgrade"},
    {"Label8", "Process", "Progress Status:Please Waiting..."},
    {"lVersion", "Version", "Database Version"},
    {"btnUpgrade2", "Upgrade", "Upgrade"},
    {"lbLabel3", "Info", "Info"},
    {"lbLabel4", "Controller", "Controller"},
    {"lbLabel5", "Hardware", "Hardware Version"},
    {"lbLabel6", "Firmware", "Firmware Version"},
    {"lbLabel7", "UpgradeFirmware", "Firmware Upgrade"},
    {"lbVersion", "Version", "Database Version"},
    {"btnScan", "StartScan", "Scan"},
    {"cbChannel1", "Channel1", "Channel 1"},
    {"cbChannel2", "Channel2", "Channel 2"},
    {"cbChannel3", "Channel3", "Channel 3"},
    {"cbChannel4", "Channel4", "Channel 4"},
    {"cbChannel5", "Channel5", "Channel 5"},
    {"cbChannel6", "Channel6", "Channel 6"},
    {"cbChannel7", "Channel7", "Channel 7"},
    {"cbChannel8", "Channel8", "Channel 8"},
    {"lbColor", "Color", "Color"},
    {"lbRotation", "Rotation", "Rotation"},
    {"rbCW", "CW", "CW"},
    {"rbCCW", "CCW", "CCW"},
    {"cbRed", "Red", "Red"},
    {"cbBlue", "Blue", "Blue"},
    {"cbGreen", "Green", "Green"},
    {"btnRead", "ReadChannel", "Read Channel"},
    {"btnWrite", "WriteChannel", "Write Channel"},
    {"rbChannel1", "Channel1", "Channel 1"},
    {"rbChannel2", "Channel2", "Channel 2"},
    {"rbChannel3", "Channel3", "Channel 3"},
    {"rbChannel4", "Channel4", "Channel 4"},
    {"rbChannel5", "Channel5", "Channel 5"},
    {"rbChannel6", "Channel6", "Channel 6"},
    {"rbChannel7", "Channel7", "Channel 7"},
    {"rbChannel8", "Channel8", "Channel 8"},
    {"File1", "File", "&File"},
    {"English1", "File_menu_english", "&English"},
    {"Chinese1", "File_menu_chinese", "Simplified Chinese(&C)"},
    {"Export1", "File_menu_export", "Export Setting"},
    {"Import1", "File_menu_import", "Import Setting"},
    {"Print1", "File_menu_print", "Print Setting"},
    {"Style1", "File_menu_style", "Style"},
    {"Version1", "File_menu_version", "Suppor Version"},
    {"Demo1", "File_menu_demo", "Demo"},
    {"Exit1", "File_menu_exit", "E&xit"},
    {"Device1", "Device", "&Device"},
    {"ESCSpeedController1", "Device_menu_esc", "ESC Speed Controller"},
    {"MotorChecker1", "Device_menu_motor", "Motor Checker"},
    {"LCDProgramCard1", "Device_menu_lcd", "LCD Program Card"},
    {"Receiver1", "Device_menu_receiver", "Receiver"},
    {"Help1", "Help", "&Help"},
    {"Help2", "Help_menu_help", "&Help..."},
    {"About1", "Help_menu_about", "&About..."},
    {"History1", "Help_menu_history", "&Revision History..."},
    {"Update1", "Help_menu_update", "&Update..."},
    {"DBUpdate", "Help_menu_dbupdate", "&Database Update..."},
    {"calcLabel1", "Desired_head_speed", "Desired Head Speed"},
    {"calcLabel2", "Teeth_of_main_gear", "Teeth of Main Gear"},
    {"calcLabel3", "Teeth_of_pinion", "Teeth of Pinion"},
    {"calcLabel4", "Magnetic_poles", "Magnetic Poles"},
    {"calcLabel5", "Kv_of_motor", "KV of Motor"},
    {"calcLabel6", "Number_of_cells", "Number of cells"},
    {"calcLabel7", "Battery_type_for_voltage_cell", "Battery Type for Voltage/cell (Normal/Max/Min)"},
    {"calcLabel10", "Battery_voltage", "Battery Voltage (Normal/Max/Min)"},
    {"calcLabel13", "Head_remainder_enough", "Head Speed Remainder Enough? (Normal/Max/Min)"},
    {"calcTextBox16", "Should_set_governor_area", "Should Set Governor Area"},
    {"calcTextBox17", "Should_set_throttle_value", "Should Set Throttle Value"},
    {"calcLabel16", "Warning",
     "Warning! This calculator is ONLY available for DROVANETH Corvelle series ESC. The misuse with other brands "
     "ESCs may cause unpredictable effect."},
    {"lblTH", "ThrottleAmount", "Throttle"},
    {"lblRPM", "MbRPM", "Main Blades\xE2\x80\x99 RPM"},
    {"lblPoles", "MotorPoles", "Motor Poles"},
    {"lblZC", "MainDriveGear", "Main Drive Gear"},
    {"rbCB", "DriveGearRatio", "Drive Gear Ratio"},
    {"lblReRPM", "RequiredRPM", "Required RPM"},
    {"lblReTH", "RequiredTH", "Required TH"},
    {"rbDJC", "MotorDriveGear", "Pinion"},
    {"gbSelect", "SettingDGR", "Setting the DGR"},
    {"btnUpdateFile", "Upgrade", "Upgrade"},
    {"lCurrentVersion", "CurrentVersion", "Current Version"},
    {"lAvailableVersion", "AvailableVersion", "Available Version"},
    {"lStatus", "Info", "Info"},
    // The connect button while automatic connection is on.
    {"btnConnect", "DisConnect", "DisConnect"},
    // The device kind: the caption of the checked device item, not the `Esc` text.
    {"Label1", "Device_menu_esc", "ESC Speed Controller"},
};

// Caption of a menu or menu item, the compound box's label part, or a control's text.
QString TextOf(QObject* o)
{
    // The casts are tried in this order and the first match wins, so an object of more than one of
    // these kinds reports the earlier kind's text.
    if (auto* m = qobject_cast<QMenu*>(o)) return m->title();
    if (auto* a = qobject_cast<QAction*>(o)) return a->text();
    if (auto* c = qobject_cast<TCompoundBox*>(o)) return c->caption()->text();
    if (auto* l = qobject_cast<QLabel*>(o)) return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(o)) return g->title();
    // No expected text equals this marker, so an object of an unlisted kind fails the comparison
    // with a readable value instead of matching an empty text.
    return QStringLiteral("<no text>");
}

// Returns the menu, action or widget with this objectName, or nullptr.
QObject* Control(TfrmInterface& w, const char* name)
{
    const QString n = QString::fromLatin1(name);
    // A QMenu is searched for by type first, so a menu is preferred over any other child with the
    // same name; findChild searches recursively.
    if (auto* m = w.findChild<QMenu*>(n)) return m;
    return w.findChild<QObject*>(n);
}

// The shipped lang.ini with its `lang` line replaced (or dropped when `line` is empty).
QByteArray ShippedLangWith(const QString& line)
{
    // Starts from the shipped resources folder, not the test folder, so the test checks the texts
    // that are really installed.
    QFile f(ShippedResources() + QStringLiteral("/lang.ini"));
    // EXPECT rather than ASSERT because the function returns a value; if opening fails, readAll
    // gives nothing and the contains check below fails as well.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(f.readAll());
    // MultilineOption lets ^ and $ match at every line, and `.*` stops at a newline, so only the
    // text of the lang line is replaced and its line break stays. With an empty `line` the file
    // keeps a blank line and has no lang option.
    static const QRegularExpression langLine(QStringLiteral("^lang\\s*=.*$"),
                                             QRegularExpression::MultilineOption);
    // Guards the replacement: if the shipped file had no lang line, replace would do nothing and
    // the case would test the wrong setting.
    EXPECT_TRUE(text.contains(langLine));
    text.replace(langLine, line);
    return text.toUtf8();
}

// A minimal version_control.xml whose database Version element holds `databaseVersion` verbatim;
// the title test passes dates and checks how they are shown.
QByteArray VersionFile(const char* databaseVersion)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VersionControl>\n"
                      "  <Software><VersionCode>1</VersionCode><Version>1.0.0</Version></Software>\n"
                      "  <Database><VersionCode>1</VersionCode><Version>") +
           databaseVersion + "</Version></Database>\n</VersionControl>\n";
}

// Counts the times a file is opened and read from, as the kernel reports it.
class FileReads {
public:
    // IN_NONBLOCK makes read return -1 once the queue is drained, which ends the loop in Count;
    // IN_CLOEXEC keeps the descriptor out of child processes.
    explicit FileReads(const QString& path) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(m_fd, 0);
        // The watch follows the file's inode. Rewrite truncates and writes in place, so the inode
        // stays the same and the watch keeps reporting after each rewrite.
        EXPECT_GE(inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS | IN_CLOSE), 0);
    }
    ~FileReads() { ::close(m_fd); }
    // Copying is disabled because two copies would close the same descriptor twice.
    FileReads(const FileReads&) = delete;
    FileReads& operator=(const FileReads&) = delete;
    // Opens that read something, since the watch began.
    int Count()
    {
        // The alignment lets the buffer be read as inotify_event headers; a read from inotify
        // returns whole events only.
        alignas(inotify_event) char buffer[4096];
        // Drains every queued event on each call. The flag and the counter persist between calls,
        // so an open seen in one call still pairs with an access seen in the next.
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                // Each open starts a new session, and only that session's first access is counted.
                // Example: open, access, access, close, open, access gives 2. Rewrite's write-only
                // open reports no access, so it adds nothing.
                if (e->mask & IN_OPEN) m_readSinceOpen = false;
                if ((e->mask & IN_ACCESS) && !m_readSinceOpen) {
                    m_readSinceOpen = true;
                    ++m_reads;
                }
                // Events vary in length: the fixed header is followed by `len` bytes of name.
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        // Cumulative since construction, not since the last call.
        return m_reads;
    }

private:
    int m_fd;
    int m_reads = 0;
    // True once the current open session has been counted.
    bool m_readSinceOpen = false;
};

// Writes `text` over the file in place and gives it the modification time `time`.
void Rewrite(const QString& path, const QByteArray& text, const QDateTime& time)
{
    QFile f(path);
    // Truncate rather than replacing the file, so the inotify watch on the inode keeps working.
    // ASSERT returns early from this void helper.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(text), text.size());
    ASSERT_TRUE(f.flush());   // a write after the time is set would set it anew
    // Setting the modification time lets a test make an edit that keeps both the size and the time
    // of the previous contents.
    ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
}

} // namespace

using Language = WindowFixture;

// lang.ini as installed is read once at start-up, not again by the second
// language pass after the switches. Every later pass sees an edit, also one
// that keeps the size and the modification time, and an edit made at once
// after the file was read.
TEST_F(Language, LangIniIsReadOnceAtStartAndAgainWhenChanged)
{
    const QString path = m_folder.file(QStringLiteral("lang.ini"));
    // A config.dat that does not parse: every activation applies the language again.
    WriteSideFile(QStringLiteral("config.dat"), "not base64 json");
    // Three days old, so the file does not count as just written; the last part of the test uses
    // the current time for the opposite case.
    const QDateTime installed = QDateTime::currentDateTime().addDays(-3);
    // Written before the watch starts, so this write is not counted; lang=0 selects English, so
    // engTabAbout becomes the caption of ListBoxItem[1].
    Rewrite(path, "[common]\r\nlang=0\r\nengTabAbout=First\r\n", installed);
    // From here on, only the window's own reads of lang.ini are counted.
    FileReads reads(path);

    TfrmInterface& w = Window();
    Activate();
    // Creating the window and the first activation together read the file only once.
    EXPECT_EQ(reads.Count(), 1);
    EXPECT_EQ(w.ListBoxItem[1]->label()->text(), QStringLiteral("First"));
    Activate();
    // This activation applies the language again, because config.dat does not parse, but the
    // unchanged file is not read.
    EXPECT_EQ(reads.Count(), 1);

    // Same size, same modification time: the status change gives it away.
    Rewrite(path, "[common]\r\nlang=0\r\nengTabAbout=Other\r\n", installed);
    Activate();
    EXPECT_EQ(reads.Count(), 2);
    EXPECT_EQ(w.ListBoxItem[1]->label()->text(), QStringLiteral("Other"));

    // A file written just now may change again within one tick of the file
    // times: it is read at every pass.
    const QDateTime now = QDateTime::currentDateTime();
    // "Third" and "Forth" also have five letters and share the time `now`, so only the recent time
    // can make the window read the file again.
    Rewrite(path, "[common]\r\nlang=0\r\nengTabAbout=Third\r\n", now);
    Activate();
    EXPECT_EQ(w.ListBoxItem[1]->label()->text(), QStringLiteral("Third"));
    Rewrite(path, "[common]\r\nlang=0\r\nengTabAbout=Forth\r\n", now);
    Activate();
    EXPECT_EQ(w.ListBoxItem[1]->label()->text(), QStringLiteral("Forth"));
    // 1 read at start-up, 1 for "Other" and 1 each for "Third" and "Forth" gives 4.
    EXPECT_EQ(reads.Count(), 4);
}

TEST_F(Language, EveryTextFollowsTheChosenLanguage)
{
    // An empty langLine drops the lang option from the shipped file; the expected Chinese check
    // mark shows that Chinese is the default in that case and when there is no file.
    const struct {
        const char* what;
        const char* langLine;   // nullptr: no lang.ini at all
        const char* prefix;     // nullptr: built-in defaults
        bool chinese;
    } cases[] = {
        {"lang=0", "lang=0", "eng", false},
        {"no lang option", "", "chs", true},
        {"no lang.ini", nullptr, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Destroys the previous window so that Window() builds a new one, which reads the files
        // again.
        window.reset();
        // Removed in every case, so the last case really has no lang.ini.
        QFile::remove(m_folder.file(QStringLiteral("lang.ini")));
        if (c.langLine) WriteSideFile(QStringLiteral("lang.ini"), ShippedLangWith(QString::fromLatin1(c.langLine)));
        const IniFile lang = IniFile::Load(m_folder.file(QStringLiteral("lang.ini")));
        TfrmInterface& w = Window();
        Activate();
        EXPECT_EQ(w.Chinese1->isChecked(), c.chinese);
        EXPECT_EQ(w.English1->isChecked(), !c.chinese);
        // Counts the rows whose key is present in the file.
        int inFile = 0;
        for (const TextRow& row : kTexts) {
            const QString def = QString::fromUtf8(row.def);
            QString expected = def;
            if (c.prefix) {
                const QString key = QString::fromLatin1(c.prefix) + QString::fromLatin1(row.name);
                QString value;
                // Lookup tells a present key from an absent one. ReadString gives the file's value
                // or `def`, so the expectation follows whatever the shipped file says.
                if (lang.Lookup(QStringLiteral("common"), key, &value)) ++inFile;
                expected = lang.ReadString(QStringLiteral("common"), key, def);
            }
            QObject* control = Control(w, row.control);
            // Stops the test at the first missing control rather than dereferencing null in
            // TextOf.
            ASSERT_NE(control, nullptr) << row.control;
            EXPECT_EQ(TextOf(control), expected) << row.control;
        }
        // The shipped file really carries the texts of the language.
        if (c.prefix) {
            // Absent keys fall back to `def` and would still pass, so this threshold makes sure
            // the language texts themselves are compared, not only the defaults.
            EXPECT_GT(inFile, 90);
        }
    }
}

TEST_F(Language, AdapterCaptionsComeFromTheEnglishKeysUntilTheLanguageIsSettled)
{
    // lang=1 selects Chinese. The chsTabAbout entry has an empty value.
    WriteSideFile(QStringLiteral("lang.ini"),
                  "[common]\r\nlang=1\r\nengTRAVOBUS2=UART (en)\r\nchsTRAVOBUS2=UART (zh)\r\n"
                  "chsTabAbout=\r\n");
    TfrmInterface& w = Window();
    EXPECT_TRUE(w.Chinese1->isChecked());
    // Checked before any activation: the adapter captions still come from the eng keys even though
    // Chinese is checked.
    EXPECT_EQ(w.TRAVOBUS2->text(), QStringLiteral("UART (en)"));
    // An entry with nothing after "=" is an empty text, not the default.
    EXPECT_EQ(w.ListBoxItem[1]->label()->text(), QString());
    Activate();
    // The activation applies the chs keys to the adapter captions.
    EXPECT_EQ(w.TRAVOBUS2->text(), QStringLiteral("UART (zh)"));
}

TEST_F(Language, TitleShowsProgramAndDatabaseVersions)
{
    const QString chineseDefault = QString::fromUtf8("Drovaneth科技电调调制软件 V3.0");
    const QString englishDefault = QStringLiteral("Drovaneth ESC System V3.0");
    // Six spaces, then the label, between the program part and the database version.
    const QString piece = QStringLiteral("      Database: ");
    const struct {
        const char* what;
        QByteArray lang;         // empty: no lang.ini
        const char* database;    // nullptr: no version_control.xml
        QString title;
    } cases[] = {
        {"Chinese defaults", {}, "2023-05-12", chineseDefault + QStringLiteral(" V1.0.0") + piece + "2023-05-12"},
        {"Chinese, no version file", {}, nullptr, chineseDefault + QStringLiteral(" V1.0.0") + piece},
        {"English defaults", "[common]\r\nlang=0\r\n", "2023-05-12",
         englishDefault + QStringLiteral(" V1.0.0") + piece + QStringLiteral("05-12-2023(MM-DD-YY)")},
        {"English, no version file", "[common]\r\nlang=0\r\n", nullptr,
         englishDefault + QStringLiteral(" V1.0.0") + piece + QStringLiteral("-(MM-DD-YY)")},
        {"English texts", "[common]\r\nlang=0\r\nengTitle=Tool\r\nsoftware_version=V2.1\r\n", "2024-11-03",
         QStringLiteral("Tool V2.1") + piece + QStringLiteral("11-03-2024(MM-DD-YY)")},
        {"Chinese texts", QString::fromUtf8("[common]\r\nchsTitle=工具\r\nengTitle=Tool\r\n").toUtf8(), "2024-11-03",
         QString::fromUtf8("工具 V1.0.0") + piece + QStringLiteral("2024-11-03")},
    };
    // English shows a year-month-day version as month-day-year with "(MM-DD-YY)" after it, so
    // "2024-11-03" becomes "11-03-2024(MM-DD-YY)"; Chinese shows the text as given. Without a
    // version file, English shows "-(MM-DD-YY)" and Chinese shows nothing after the label.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window.reset();
        QFile::remove(m_folder.file(QStringLiteral("lang.ini")));
        QFile::remove(m_folder.file(QStringLiteral("version_control.xml")));
        // An empty `lang` means no file, which gives the Chinese defaults.
        if (!c.lang.isEmpty()) WriteSideFile(QStringLiteral("lang.ini"), c.lang);
        if (c.database) WriteSideFile(QStringLiteral("version_control.xml"), VersionFile(c.database));
        // Checked both before and after the first activation: the title is already complete at
        // creation and the activation leaves it unchanged.
        EXPECT_EQ(Window().windowTitle(), c.title);
        Activate();
        EXPECT_EQ(Window().windowTitle(), c.title);
    }
}

// ---- offline model list --------------------------------------------------------

namespace {

// One model entry of the Version1 menu: its text, its data as a string (the section name in every
// case here), its "Tag" property and its own visibility flag.
struct ModelItem {
    QString caption;
    QString hint;
    int tag;
    bool visible;
};

// Skips the first two actions of the menu; the models start at index 2, which is also where the
// pick test takes actions()[2].
std::vector<ModelItem> ModelItems(TfrmInterface& w)
{
    std::vector<ModelItem> out;
    const QList<QAction*> actions = w.Version1->actions();
    for (qsizetype i = 2; i < actions.size(); ++i)
        out.push_back({actions[i]->text(), actions[i]->data().toString(), actions[i]->property("Tag").toInt(),
                       actions[i]->isVisible()});
    return out;
}

// Lets EXPECT_EQ compare whole vectors of items.
bool operator==(const ModelItem& a, const ModelItem& b)
{
    return a.caption == b.caption && a.hint == b.hint && a.tag == b.tag && a.visible == b.visible;
}

// Lets gtest print a mismatched item readably instead of as bytes.
void PrintTo(const ModelItem& m, std::ostream* os)
{
    *os << "{" << m.caption.toStdString() << ", " << m.hint.toStdString() << ", " << m.tag << ", " << m.visible
        << "}";
}

// Every section after [common] becomes one item, in file order, with tags counting up from 3.
// Alpha takes its caption from `name`, and Gamma X1 has no `name`, so it uses the section name.
// Beta (demo=0) is hidden, and Gamma's demo=TRUE counts as shown. Alpha's single tab and two items
// are what the pick test opens.
const QByteArray kModels = "[common]\r\n"
                           "lang=0\r\n"
                           "[Alpha]\r\n"
                           "name=Alpha Racer\r\n"
                           "demo=1\r\n"
                           "tab=1\r\n"
                           "item=2\r\n"
                           "tab1_ename=Setup\r\n"
                           "tab1_group=0,1\r\n"
                           "item1_ename=Brake\r\n"
                           "item1_evalue=Low|Mid|High\r\n"
                           "item1_mode=0\r\n"
                           "item2_ename=Punch\r\n"
                           "item2_evalue=Soft|Hard\r\n"
                           "item2_mode=0\r\n"
                           "[Beta]\r\n"
                           "demo=0\r\n"
                           "[Gamma X1]\r\n"
                           "demo=TRUE\r\n";

} // namespace

TEST_F(Language, OfflineModelListComesFromTheDeviceSections)
{
    const struct {
        const char* what;
        QByteArray lang;
        std::vector<ModelItem> items;
        // Decided by the two start values 2300 and Governor_High of the calculator page.
        bool runCompleted;   // the calculator start values were filled in
    } cases[] = {
        {"three sections", kModels,
         {{QStringLiteral("Alpha Racer"), QStringLiteral("Alpha"), 3, true},
          {QStringLiteral("Beta"), QStringLiteral("Beta"), 4, false},
          {QStringLiteral("Gamma X1"), QStringLiteral("Gamma X1"), 5, true}},
         true},
        {"a section without demo is hidden and the run goes on",
         "[common]\r\n[First]\r\ndemo=1\r\n[Second]\r\nname=Second\r\n[Third]\r\ndemo=1\r\n",
         {{QStringLiteral("First"), QStringLiteral("First"), 3, true},
          {QStringLiteral("Second"), QStringLiteral("Second"), 4, false},
          {QStringLiteral("Third"), QStringLiteral("Third"), 5, true}},
         true},
        {"options section spelled Common", "[Common]\r\nlang=0\r\n[Alpha]\r\ndemo=1\r\n",
         {{QStringLiteral("Common"), QStringLiteral("Common"), 3, false},
          {QStringLiteral("Alpha"), QStringLiteral("Alpha"), 4, true}},
         true},
        {"no device section", "[common]\r\nlang=0\r\n", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window.reset();
        WriteSideFile(QStringLiteral("lang.ini"), c.lang);
        TfrmInterface& w = Window();
        EXPECT_EQ(ModelItems(w), c.items);
        // calcTextBox[1] is a plain line edit, while [16] is a compound box whose value part holds
        // the text.
        auto* first = qobject_cast<QLineEdit*>(w.calcTextBox[1]);
        auto* sixteen = qobject_cast<TCompoundBox*>(w.calcTextBox[16]);
        EXPECT_EQ(first->text(), c.runCompleted ? QStringLiteral("2300") : QString());
        EXPECT_EQ(sixteen->value()->text(), c.runCompleted ? QStringLiteral("Governor_High") : QString());

        // Later runs build nothing more once an item exists, and end at the
        // same section when none could be made.
        first->setText(QStringLiteral("typed"));
        Activate();
        EXPECT_EQ(ModelItems(w), c.items);
        // Only the case with no item and a completed run runs again and overwrites "typed" with
        // 2300.
        const bool filledAgain = c.items.empty() && c.runCompleted;
        EXPECT_EQ(first->text(), filledAgain ? QStringLiteral("2300") : QStringLiteral("typed"));
    }
}

TEST_F(Language, PickingAnOfflineModelShowsItsPagesWithoutADevice)
{
    WriteSideFile(QStringLiteral("lang.ini"), kModels);
    TfrmInterface& w = Window();
    Activate();
    // The calculator page is opened first, so that the return to the About page after the pick can
    // be seen.
    w.ListBoxItemClick(w.ListBoxItem[10]);
    ASSERT_EQ(ModelItems(w).size(), 3u);
    // Index 2 is the first model, Alpha.
    QAction* alpha = w.Version1->actions()[2];

    alpha->trigger();

    EXPECT_TRUE(alpha->isChecked());
    EXPECT_TRUE(w.Demo1->isChecked());
    // Picking a model works without a connection.
    EXPECT_FALSE(w.m_connected);
    EXPECT_EQ(w.m_escInfo.model, QByteArray("Alpha"));
    // One page, from tab=1 in the Alpha section.
    EXPECT_EQ(w.m_definition->tabCount, 1);
    EXPECT_FALSE(w.Circle1->IsLit());
    // Back on the About page, with the model's page listed.
    EXPECT_EQ(w.ListBox1->ItemIndex(), 0);
    EXPECT_FALSE(w.tabLayout[1]->isHidden());
    // The model's entry has been moved into the visible list after About.
    EXPECT_GE(w.ListBox1->IndexOf(w.ListBoxItem[2]), 1);
    // The caption comes from tab1_ename.
    EXPECT_EQ(w.ListBoxItem[2]->label()->text(), QStringLiteral("Setup"));

    w.ListBoxItemClick(w.ListBoxItem[2]);
    EXPECT_FALSE(w.tabLayout[2]->isHidden());
    // Object names count from 0, while the ini keys count from 1: cbItem0 is item1 (Brake).
    auto* brake = w.tabLayout[2]->findChild<QComboBox*>(QStringLiteral("cbItem0"));
    ASSERT_NE(brake, nullptr);
    // "Low|Mid|High" is split at each |, which gives 3 entries, with "High" at index 2.
    EXPECT_EQ(brake->count(), 3);
    EXPECT_EQ(brake->itemText(2), QStringLiteral("High"));
    EXPECT_NE(w.tabLayout[2]->findChild<QComboBox*>(QStringLiteral("cbItem1")), nullptr);

    // A second model replaces the pages; the offline mode stays on.
    w.Version1->actions()[4]->trigger();
    EXPECT_TRUE(w.Demo1->isChecked());
    EXPECT_EQ(w.m_escInfo.model, QByteArray("Gamma X1"));
    EXPECT_EQ(w.m_definition->tabCount, 0);
    EXPECT_EQ(w.tabLayout[2]->findChild<QComboBox*>(QStringLiteral("cbItem0")), nullptr);
}
