// lang.ini applied to the main window: texts, menus by feature switch,
// pictures, the title, the offline model list and the style options.

#include "mainwindow.h"

#include "shell/logger.h"
#include "shell/programfolder.h"
#include "shell/titles.h"
#include "widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Section of lang.ini that holds every key this file reads: the language texts and the options
// software_version and lang.
const QString kCommon = QStringLiteral("common");

// One text assignment. The key is "chs" or "eng" followed by name, looked up in section common,
// and the result is written to the control whose object name is control; def is used when the key
// is missing.
struct TextRow {
    // A letter from 'A' to 'J' that picks the step assigning the row; assign(first, last) compares
    // it as a char range.
    char group;
    const char* name;      // key, after "chs" or "eng"
    const char* control;   // object name
    const char* def;       // built-in default (UTF-8)
};

// Every text ApplyLanguage assigns. Group A in step 4, B to J in step 9, K in step 11.
const TextRow kTexts[] = {
    {'A', "TRAVOBUS1", "TRAVOBUS1", "TRAVOBUS"},
    {'A', "TRAVOBUS2", "TRAVOBUS2", "TRAVOBUS UART->ESC"},
    {'A', "TRAVOBUS3", "TRAVOBUS3", "TRAVOBUS CAN"},
    {'A', "TRAVOBUS4", "TRAVOBUS4", "TRAVOBUS CAN->ESC"},
    {'A', "TRAVOBUS5", "TRAVOBUS5", "TRAVOBUS ESC Param"},
    {'B', "TabAbout", "tabLabel1", "About"},
    {'B', "TabFirmware", "tabLabel8", "Firmware Upgrade"},
    {'B', "TabData", "tabLabel9", "Data Recorder"},
    {'B', "TabCale", "tabLabel10", "Speed Calculator"},
    {'B', "Basic", "tabLabel11", "Basic"},
    {'B', "DatabaseUpgrade", "tabLabel12", "Database Upgrade"},
    {'C', "StateGroup", "GroupBox1", "Connection State"},
    {'C', "Esc", "Label1", "ESC"},
    {'C', "Busy", "Label2", "Busy"},
    {'C', "SettingGroup", "GroupBox2", "Setting To ESC"},
    {'C', "Update", "btnUpdate", "Write ESC"},
    {'C', "Default", "btnDefault", "Default"},
    {'C', "UpdateHelp", "Label9", "Write ESC"},
    {'C', "DefaultHelp", "Label10", "Default"},
    {'D', "Upgrade", "btnUpgrade", "Upgrade"},
    {'D', "Info", "Label3", "Info"},
    {'D', "Controller", "Label4", "Controller"},
    {'D', "Hardware", "Label5", "Hardware Version"},
    {'D', "Firmware", "Label6", "Firmware Version"},
    {'D', "UpgradeFirmware", "Label7", "Firmware Upgrade"},
    {'D', "Process", "Label8", "Progress Status:Please Waiting..."},
    {'D', "Version", "lVersion", "Database Version"},
    {'E', "Upgrade", "btnUpgrade2", "Upgrade"},
    {'E', "Info", "lbLabel3", "Info"},
    {'E', "Controller", "lbLabel4", "Controller"},
    {'E', "Hardware", "lbLabel5", "Hardware Version"},
    {'E', "Firmware", "lbLabel6", "Firmware Version"},
    {'E', "UpgradeFirmware", "lbLabel7", "Firmware Upgrade"},
    {'E', "Version", "lbVersion", "Database Version"},
    {'E', "StartScan", "btnScan", "Scan"},
    {'E', "Channel1", "cbChannel1", "Channel 1"},
    {'E', "Channel2", "cbChannel2", "Channel 2"},
    {'E', "Channel3", "cbChannel3", "Channel 3"},
    {'E', "Channel4", "cbChannel4", "Channel 4"},
    {'E', "Channel5", "cbChannel5", "Channel 5"},
    {'E', "Channel6", "cbChannel6", "Channel 6"},
    {'E', "Channel7", "cbChannel7", "Channel 7"},
    {'E', "Channel8", "cbChannel8", "Channel 8"},
    {'F', "Color", "lbColor", "Color"},
    {'F', "Rotation", "lbRotation", "Rotation"},
    {'F', "CW", "rbCW", "CW"},
    {'F', "CCW", "rbCCW", "CCW"},
    {'F', "Red", "cbRed", "Red"},
    {'F', "Blue", "cbBlue", "Blue"},
    {'F', "Green", "cbGreen", "Green"},
    {'F', "ReadChannel", "btnRead", "Read Channel"},
    {'F', "WriteChannel", "btnWrite", "Write Channel"},
    {'F', "Channel1", "rbChannel1", "Channel 1"},
    {'F', "Channel2", "rbChannel2", "Channel 2"},
    {'F', "Channel3", "rbChannel3", "Channel 3"},
    {'F', "Channel4", "rbChannel4", "Channel 4"},
    {'F', "Channel5", "rbChannel5", "Channel 5"},
    {'F', "Channel6", "rbChannel6", "Channel 6"},
    {'F', "Channel7", "rbChannel7", "Channel 7"},
    {'F', "Channel8", "rbChannel8", "Channel 8"},
    {'G', "File", "File1", "&File"},
    {'G', "File_menu_english", "English1", "&English"},
    {'G', "File_menu_chinese", "Chinese1", "Simplified Chinese(&C)"},
    {'G', "File_menu_export", "Export1", "Export Setting"},
    {'G', "File_menu_import", "Import1", "Import Setting"},
    {'G', "File_menu_print", "Print1", "Print Setting"},
    {'G', "File_menu_style", "Style1", "Style"},
    {'G', "File_menu_version", "Version1", "Suppor Version"},
    {'G', "File_menu_demo", "Demo1", "Demo"},
    {'G', "File_menu_exit", "Exit1", "E&xit"},
    {'G', "Device", "Device1", "&Device"},
    {'G', "Device_menu_esc", "ESCSpeedController1", "ESC Speed Controller"},
    {'G', "Device_menu_motor", "MotorChecker1", "Motor Checker"},
    {'G', "Device_menu_lcd", "LCDProgramCard1", "LCD Program Card"},
    {'G', "Device_menu_receiver", "Receiver1", "Receiver"},
    {'G', "Help", "Help1", "&Help"},
    {'G', "Help_menu_help", "Help2", "&Help..."},
    {'G', "Help_menu_about", "About1", "&About..."},
    {'G', "Help_menu_history", "History1", "&Revision History..."},
    {'G', "Help_menu_update", "Update1", "&Update..."},
    {'G', "Help_menu_dbupdate", "DBUpdate", "&Database Update..."},
    {'H', "Desired_head_speed", "calcLabel1", "Desired Head Speed"},
    {'H', "Teeth_of_main_gear", "calcLabel2", "Teeth of Main Gear"},
    {'H', "Teeth_of_pinion", "calcLabel3", "Teeth of Pinion"},
    {'H', "Magnetic_poles", "calcLabel4", "Magnetic Poles"},
    {'H', "Kv_of_motor", "calcLabel5", "KV of Motor"},
    {'H', "Number_of_cells", "calcLabel6", "Number of cells"},
    {'H', "Battery_type_for_voltage_cell", "calcLabel7", "Battery Type for Voltage/cell (Normal/Max/Min)"},
    {'H', "Battery_voltage", "calcLabel10", "Battery Voltage (Normal/Max/Min)"},
    {'H', "Head_remainder_enough", "calcLabel13", "Head Speed Remainder Enough? (Normal/Max/Min)"},
    {'H', "Should_set_governor_area", "calcTextBox16", "Should Set Governor Area"},
    {'H', "Should_set_throttle_value", "calcTextBox17", "Should Set Throttle Value"},
    {'H', "Warning", "calcLabel16",
     "Warning! This calculator is ONLY available for DROVANETH Corvelle series ESC. The misuse with other brands "
     "ESCs may cause unpredictable effect."},
    {'I', "ThrottleAmount", "lblTH", "Throttle"},
    {'I', "MbRPM", "lblRPM", "Main Blades\xE2\x80\x99 RPM"},
    {'I', "MotorPoles", "lblPoles", "Motor Poles"},
    {'I', "MainDriveGear", "lblZC", "Main Drive Gear"},
    {'I', "DriveGearRatio", "rbCB", "Drive Gear Ratio"},
    {'I', "RequiredRPM", "lblReRPM", "Required RPM"},
    {'I', "RequiredTH", "lblReTH", "Required TH"},
    {'I', "MotorDriveGear", "rbDJC", "Pinion"},
    {'I', "SettingDGR", "gbSelect", "Setting the DGR"},
    {'J', "Upgrade", "btnUpdateFile", "Upgrade"},
    {'J', "CurrentVersion", "lCurrentVersion", "Current Version"},
    {'J', "AvailableVersion", "lAvailableVersion", "Available Version"},
    {'J', "Info", "lStatus", "Info"},
};

// Caption of a menu item or menu, text of every other control.
void SetControlText(QObject* control, const QString& text)
{
    // The first matching cast wins, so this order decides how a control that could match several
    // casts is treated. A null control, as when a row names no existing object, fails every cast
    // and nothing is set.
    if (auto* a = qobject_cast<QAction*>(control)) a->setText(text);
    else if (auto* m = qobject_cast<QMenu*>(control)) m->setTitle(text);
    else if (auto* c = qobject_cast<TCompoundBox*>(control)) c->caption()->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(control)) l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(control)) b->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(control)) g->setTitle(text);
    else if (auto* e = qobject_cast<QLineEdit*>(control)) e->setText(text);
}

// Every named object under `parent`, each name standing for the object
// findChild finds first: the direct children in order, then each child's
// own objects in the same way. One walk instead of a search per text.
void CollectNamed(const QObject* parent, QHash<QString, QObject*>& out)
{
    const QObjectList& children = parent->children();
    for (QObject* child : children) {
        const QString name = child->objectName();
        // A name already taken keeps its first object, so a later object with the same name never
        // replaces it.
        if (!name.isEmpty() && !out.contains(name)) out.insert(name, child);
    }
    // Recursion starts only after every direct child is recorded, which gives shallower objects
    // priority over deeper ones with the same name.
    for (QObject* child : children) CollectNamed(child, out);
}

} // namespace

namespace {

// lang.ini at `path`, opened and stamped; read and parsed unless `current`
// says the copy in use still shows the file as stamped (ini then stays null).
TfrmInterface::LangIniLoad LoadLangIni(const QString& path,
                                       const std::function<bool(const FileStamp&)>& current = {})
{
    TfrmInterface::LangIniLoad load;
    load.path = path;
    QFile file(path);
    load.opened = file.open(QIODevice::ReadOnly);
    if (!load.opened) {
        // Checked only when opening fails, so the caller can tell a missing file from one that
        // exists but cannot be opened.
        load.exists = QFile::exists(path);
        return load;
    }
    // The stamp is taken from the open handle before the bytes are read, so it describes the same
    // file the bytes come from.
    load.stamp = StampOpenFile(file.handle());
    // When the callback reports the stamp as unchanged, the read and the parse are both skipped
    // and ini stays null.
    if (current && current(load.stamp)) return load;
    load.ini = std::make_shared<const IniFile>(IniFile::FromBytes(file.readAll()));
    return load;
}

} // namespace

// Starts the load on another thread with no callback, so its result always carries a freshly
// parsed copy; ReadLangIni collects it.
void TfrmInterface::ReadLangIniAhead()
{
    m_langIniAhead =
        std::async(std::launch::async, [path = ProgramFolder() + QStringLiteral("lang.ini")] { return LoadLangIni(path); });
}

// Gives the parsed lang.ini, null when the file exists but cannot be opened, or an empty IniFile
// when it is missing; m_langIniRead and m_langIniStamp remember the last parsed copy and its
// stamp.
SharedIni TfrmInterface::ReadLangIni()
{
    const QString path = ProgramFolder() + QStringLiteral("lang.ini");
    LangIniLoad load;
    // get() leaves the future invalid, so only the first call uses the early read; every later
    // call starts from a default load whose path is empty.
    if (m_langIniAhead.valid()) load = m_langIniAhead.get();
    // Example: on a second call load.path is empty and differs from path, so the file is opened
    // again here with the check that can skip the parse.
    if (load.path != path) {
        load = LoadLangIni(path, [this](const FileStamp& stamp) {
            // A copy swapped in by another writer (the report's setup sheet)
            // is not the file's: the file is read again.
            QMutexLocker lock(&m_langIniLock);
            // Takes m_langIniLock because ApplyLanguage writes m_langIni under the same lock. The
            // parse is skipped only when the copy last parsed is still the one in use and the
            // stamps show the same content.
            return m_langIniRead && m_langIniRead == m_langIni && m_langIniStamp.SameContentAs(stamp);
        });
    }
    if (!load.opened) {
        // Forgetting the last copy makes the next successful open parse again instead of comparing
        // against an old stamp.
        m_langIniRead.reset();
        // A file that exists but will not open gives null, which ApplyLanguage logs before it
        // stops. A missing file gives an empty IniFile, so every lookup falls back to its default.
        return load.exists ? nullptr : std::make_shared<const IniFile>();
    }
    // A null ini means the callback found the copy in use unchanged, so that copy is returned as
    // it is.
    if (!load.ini) return LangIni();   // still the file's
    // The copy and its stamp are stored together, so the next check compares a stamp with the copy
    // it describes.
    m_langIniRead = load.ini;
    m_langIniStamp = load.stamp;
    return load.ini;
}

bool TfrmInterface::IsChinese() const { return Chinese1->isChecked(); }

QString TfrmInterface::LangKey(const QString& name) const
{
    // Example: with Chinese1 checked, name "Busy" becomes "chsBusy"; otherwise it becomes
    // "engBusy".
    return (IsChinese() ? QStringLiteral("chs") : QStringLiteral("eng")) + name;
}

QString TfrmInterface::LangText(const QString& name, const QString& def) const
{
    // def comes back whenever the built key is absent from section common.
    return LangIni()->ReadString(kCommon, LangKey(name), def);
}

// Captions set in BuildMenus and the page builders are replaced here, so their own defaults only
// show until this runs. Step 13 depends on Version1 starting with exactly two actions, Demo1 and
// N3: the offline list is built only while fewer than three exist. Step 12 copies the checked
// device item's caption into Label1; the items share an exclusive group, so at most one is
// checked.
void TfrmInterface::ApplyLanguage()
{
    // 1. The file as it is now (read once at start, again once it changed); a
    // file that exists but cannot be read ends the run.
    const SharedIni fresh = ReadLangIni();
    // Null means lang.ini exists but could not be opened; every control keeps the text it already
    // had.
    if (!fresh) {
        LOGLINE(QStringLiteral("lang.ini cannot be read: ") + ProgramFolder() + QStringLiteral("lang.ini"));
        return;
    }
    {
        // This is the same lock the ReadLangIni check takes, so that check never reads m_langIni
        // while it is being replaced.
        QMutexLocker lock(&m_langIniLock);
        m_langIni = fresh;
    }
    const IniFile& lang = *fresh;

    // 2.
    m_softwareVersion = lang.ReadString(kCommon, QStringLiteral("software_version"), QStringLiteral("V1.0.0"));
    // 3.
    ApplyFeatureSwitchesToMenus();
    // 4. Link-adapter captions (before the language is settled they come from the "eng" keys).
    QHash<QString, QObject*> named;
    // A single walk serves both step 4 and step 9, instead of one findChild search per row.
    CollectNamed(this, named);
    auto assign = [&](char first, char last) {
        for (const TextRow& row : kTexts) {
            if (row.group < first || row.group > last) continue;
            // fromLatin1 fits the names, which are plain ASCII. The defaults are decoded as UTF-8
            // because some are not ASCII, such as the apostrophe in the RPM label.
            QObject* control = named.value(QString::fromLatin1(row.control));
            // When the walk found no object of that name but the row names Version1's object name,
            // Version1 itself receives the text.
            if (!control) control = Version1->objectName() == QLatin1String(row.control) ? Version1 : nullptr;
            SetControlText(control, LangText(QString::fromLatin1(row.name), QString::fromUtf8(row.def)));
        }
    };
    // On the first call neither language item is checked yet, so IsChinese() is false and these
    // captions come from the eng keys.
    assign('A', 'A');
    // 5. The language is settled once, from option lang.
    if (!Chinese1->isChecked() && !English1->isChecked()) {
        // Chinese is chosen when option lang is absent. This runs only while neither item is
        // checked, which is how BuildMenus leaves them, so later calls keep the user's choice.
        const bool chinese = lang.ReadBool(kCommon, QStringLiteral("lang"), true);
        Chinese1->setChecked(chinese);
        English1->setChecked(!chinese);
    }
    // 6.
    const QStringList sections = lang.Sections();
    // 7.
    ApplyPictures();
    // 8.
    ApplyWindowTitle();
    // 9.
    assign('B', 'J');
    // 10. Receiver colour and rotation controls.
    for (QWidget* w : {static_cast<QWidget*>(lbColor), static_cast<QWidget*>(cbRed), static_cast<QWidget*>(cbGreen),
                       static_cast<QWidget*>(cbBlue)})
        w->setVisible(m_featureSwitches[9]);
    // Visibility follows feature switches 9 and 10; BuildToolPages hides all of these controls at
    // the start.
    for (QWidget* w : {static_cast<QWidget*>(lbRotation), static_cast<QWidget*>(rbCW), static_cast<QWidget*>(rbCCW)})
        w->setVisible(m_featureSwitches[10]);
    // 11.
    btnConnect->setText(m_autoConnect ? LangText(QStringLiteral("DisConnect"), QStringLiteral("DisConnect"))
                                      : LangText(QStringLiteral("Connect"), QStringLiteral("Connect")));
    // 12. The device kind: the caption of the checked device item (the last match counts).
    for (QAction* a : {ESCSpeedController1, MotorChecker1, LCDProgramCard1, TRAVOBUS1, TRAVOBUS2, TRAVOBUS3,
                       TRAVOBUS4, TRAVOBUS5, Receiver1})
        if (a->isChecked()) Label1->setText(a->text());
    // 13. Built once: the offline model list and the calculator start values.
    if (Version1->actions().size() < 3) BuildOfflineModelItems(sections);
    // 14.
    ApplyStyleOptions();
    // 15.
    FindDeviceDatabase();
}
