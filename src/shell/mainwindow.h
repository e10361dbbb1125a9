#pragma once
// TfrmInterface: the main window and the one object that holds the device,
// definition and connection state. Its member functions are defined in the
// folder of the subsystem they belong to (mainwindow_*.cpp files).

#include "devlink/devicelink.h"
#include "shell/filestamp.h"
#include "shell/inifile.h"

#include <QMainWindow>
#include <QMutex>
#include <QPointer>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTextBrowser;
class QThread;
class QWidget;
class QSlider;
class QSpinBox;
class QDoubleSpinBox;
class QTabWidget;
class QTableWidget;
class TPlotGrid;

class HotplugMonitor;
class InputHold;
class PageSurface;
class ParameterPages;
class QKeyEvent;
struct DeviceView;
struct PlannedPage;
class PollTimer;
class TCalloutPanel;
class TCircle;
class TCompoundBox;
class TNavEntry;
class TNavList;
class TfrmInfo;
class TfrmInput;
struct SetupSheetResult;
class TfrmProgress;
class TfrmAdjust;
class TfrmCurve256;
class TfrmCurve64;
class TfrmGraph;
class TfrmGraph2;
class QDialog;
struct ITEM;
struct VERSION;
struct SettingsFileDevice;
struct SettingsImport;

namespace filelibrary {
struct LibraryFile;
enum class SkipReason;
}

class TfrmInterface : public QMainWindow, public DeviceLink {
    Q_OBJECT
public:
    explicit TfrmInterface(QWidget* parent = nullptr);
    ~TfrmInterface() override;

    // ---- device conversations ---------------------------------------------------
    // What a conversation with the device is to the window while it runs.
    enum class ConversationKind {
        Probe,     // looks idle (a tick's probe, a removal's probes): input waits for its end
        Read,      // shows busy, changes nothing on the device: input refused, a close ends it
        Write,     // changes the device: input refused, a close refused
        Upgrade,   // as Write, said as an upgrade
    };
    // Every exchange with the device runs inside one, held by its handler for
    // its whole run; they nest, the strictest kind holds. While one lives:
    // reports reach only the device it began on (it ends at its next wait
    // once that device is gone), the poll timer starts nothing, plug-in and
    // removal notices wait (a removal of its own device from the bus ends
    // it), and the user's input waits or is refused by its kind. What waited
    // runs once the outermost has returned: a held recovery, the notices, a
    // close, then the input that was kept.
    class Conversation {
    public:
        Conversation(TfrmInterface& window, ConversationKind kind, const QString& doing);
        ~Conversation();
        Conversation(const Conversation&) = delete;
        Conversation& operator=(const Conversation&) = delete;
        // Its device is gone or the window is closing: nothing more goes out.
        bool Lost() const { return m_window.ConversationDeviceLost(); }

    private:
        TfrmInterface& m_window;
    };
    // The strictest kind of the conversations running; Probe when none.
    ConversationKind RunningConversationKind() const;
    // Moves on whenever the window is changed under the user's hand: a
    // set-up begins, the connection is lost or reset, a device is opened or
    // closed, the pages are built. Input kept during a probe is delivered
    // only while it is the one the input was given under.
    uint64_t WindowStamp() const;
    // The handlers that change a device run only while their control is
    // enabled, as a click from the user could reach it; false (logged) when
    // it is not.
    bool ControlEnabled(const QWidget* control, const QString& name) const;

    // ---- start and shutdown -------------------------------------------------
    void FormCreate();
    void FormActivate();
    void FormDestroy();
    void Exit1Click();

    // ---- messages --------------------------------------------------------------
    void ShowMessageText(const QString& text, int mode);
    // The memo that mode 0 writes to: the link adapter's in its modes 2 to 4.
    QPlainTextEdit* MessageMemo() const;
    // The progress window of a device operation: created anew, label from
    // lang.ini, bar maximum and value 0, shown modeless.
    TfrmProgress* OpenProgressWindow(int maximum);
    void FreeProgressWindow();

    // ---- language ---------------------------------------------------------------
    QString LangKey(const QString& name) const;
    // Text of section common under LangKey(name), with a built-in default.
    QString LangText(const QString& name, const QString& def) const;
    void ApplyLanguage();
    bool IsChinese() const;
    // The current lang.ini copy; a reader on another thread keeps its own hold.
    SharedIni LangIni() const;
    // One read of lang.ini: opened or not (and then whether it exists), its
    // stamp, and its parsed copy.
    struct LangIniLoad {
        QString path;
        bool opened = false;
        bool exists = false;   // when not opened
        FileStamp stamp;
        SharedIni ini;
    };

    // ---- navigation and help ----------------------------------------------------
    void ListBoxItemClick(TNavEntry* sender);
    void VersionClick(QAction* sender);
    // A device arrival or a device-menu choice ends the offline model mode:
    // the offline pages go and the timer connects devices again.
    void EndOfflineMode();
    void StyleClick();
    void ShowHelp(int index);
    void Help2Click();
    void LoadImageFile(QLabel* imageControl, const QString& relativePath);

    // ---- device presence ------------------------------------------------------------
    void RegisterDevice();
    void HidCtlDeviceArrival();
    void HidCtlDeviceRemove();
    bool HidCtlEnumerate();
    void HidConnect();
    void ReopenDevice();
    void ResetConnectionState();
    void OnDeviceNotice(bool arrival);
    void HandlePendingNotices();

    // ---- polling and connection set-up ----------------------------------------------
    void Timer1Timer();
    void ConnectionDevice();
    void btnConnectClick();
    void btnScanClick();
    void LoadDefinitionThreadBody();
    void StartDefinitionLoader();
    void WaitForDefinition();

    // ---- settings ----------------------------------------------------------------------
    bool DeviceReachable() const;
    QString GetSettings();
    QString UpdateSettings();
    void btnUpdateClick();
    void btnDefaultClick();

    // ---- definitions and pages -----------------------------------------------------------
    void LoadDeviceDefinition(const QString& section);
    void BuildParameterPages();
    void FillParameterToComponent();
    // Copies the page controls into the image; a non-empty result is the reason
    // the write was refused (nothing may go out then).
    QString FillComponentToParameter();
    void EnableItemControls(bool enabled);
    void ApplyLinkedItems();
    bool DeviceIdentified() const;

    // ---- item handlers -----------------------------------------------------------------------
    void itemEnterFocus(QWidget* sender);
    bool itemKeyDown(QLineEdit* sender, QKeyEvent* key);
    void clickDetection(QWidget* sender);
    void itemChange(QWidget* sender);
    void itemClick(QWidget* sender);
    // The hidden text box of a curve item (eItem<k> of kind 3, 4, 8, 9 or 12).
    bool IsCurveTableBox(const QWidget* box) const;
    // Sets a combo box's index and runs the item change handler, also when
    // the index does not change.
    void SetComboIndex(QComboBox* combo, int index);

    // ---- curve and table editors -------------------------------------------------------------
    // Each opener gets the item's table (already decoded to the item's size) and
    // a copy of the key points; true when the user confirmed and they were
    // updated. The dispatcher decides whether the result still belongs to the page.
    bool OpenCurve256Editor(int k, const ITEM& item, QByteArray& table, std::array<uint8_t, 256>& points);
    bool OpenCurve64Editor(int k, const ITEM& item, QByteArray& table, std::array<uint8_t, 256>& points);
    bool OpenGraphEditor(int k, const ITEM& item, QByteArray& table);
    bool OpenGraph2Editor(int k, const ITEM& item, QByteArray& table);
    bool OpenAdjustEditor(int k, const ITEM& item, QByteArray& table);
    // Hides the help panel, moves the browser off the window and places the
    // editor beside the navigation panel, below the title and menu bars.
    void PrepareCurveEditor(QWidget* editor);
    // Snapshot mode: shows the editor modeless and returns false (it stays
    // open for the report). Otherwise runs it modally; true for OK.
    bool RunCurveEditor(QDialog* editor);
    // After a modal run: the help panel back and the browser at its place.
    void RestoreHelpPanel();
    template <class Form>
    void CloseGridEditor(Form* form, Form*& member);
    // Button text of section common, for the editors.
    QString CurveButtonText(const QString& key, const QString& def) const { return LangText(key, def); }
    TfrmCurve256* m_curve256Form = nullptr;
    TfrmCurve64* m_curve64Form = nullptr;
    TfrmGraph* m_graphForm = nullptr;
    TfrmGraph2* m_graph2Form = nullptr;
    // Counts the builds of the parameter pages: an editor's result belongs to
    // the page it was opened from.
    int m_pageBuilds = 0;
    bool m_buildingPages = false;

    // ---- settings text file --------------------------------------------------------------
    void Export1Click();
    void Import1Click();

    // ---- settings report (PDF) -------------------------------------------------------------
    void Print1Click();
    // The hidden table box of curve item `item` on the pages shown now.
    QLineEdit* CurveTableBoxOnPages(int item) const;
    // Frees every curve editor left open for a picture.
    void CloseSnapshotEditors();
    // Selects navigation entry `entry`, switches to `page` and draws it.
    void ShowReportPage(int entry, TNavEntry* page);
    // The page area as a JPEG picture.
    QByteArray CapturePageArea();

    // ---- head-speed calculator, rotor speed page, data recorder -----------------------------
    void CalculateHeadSpeed();
    // Key handler of calcTextBox1 to calcTextBox9; true when the key was taken.
    bool calcTextBoxKeyDown(QWidget* sender, QKeyEvent* key);
    void calcChange(QWidget* sender);
    void calcTextBoxChange(QWidget* sender);
    void RotorPageEntry();
    void tbPercentChange();
    void nbPolesChange();
    void nbCBChange();
    void nbDJCChange();
    void nbZCChange();
    void rbDJCChange();
    void rbCBChange();
    void rpmChange(int index);
    void btnLoadClick();
    int32_t m_maxKiloErpm = 0;
    int32_t m_motorPoles = 0;
    float m_gearRatio = 0;
    int32_t m_maxHeadRpm = 0;
    QString m_recorderFileName;   // OpenDialog1 keeps the last file chosen for the recorder
    bool m_calcUpdating = false;
    QSlider* tbPercent = nullptr;
    QLabel* lblPercent; QLabel* lblRightRPM; QLabel* lblLowPercent; QLabel* lblHighPercent;
    QLabel* lblHighRPM; QLabel* lblLowRPM; QLabel* lblTips;
    QSpinBox* nbPoles; QSpinBox* nbDJC; QSpinBox* nbZC; QDoubleSpinBox* nbCB;
    std::array<QSpinBox*, 3> nbRPM{};              // nbRPM1..3
    std::array<QLabel*, 3> lblRP{};                // lblRP1..3
    std::array<QLabel*, 3> lblRPTip{};             // lblRP1Tip..3
    QTabWidget* TabControl1 = nullptr;
    QTableWidget* StringGrid1; QTableWidget* StringGrid2;
    TPlotGrid* PlotGrid1;
    QPushButton* btnLoad; QPushButton* btnStart; QPushButton* btnSave; QPushButton* btnPrint;

    // ---- race setup sheet of the settings report ----------------------------------------------
    // Runs the sheet modally for a report into pdfFileName; after OK its
    // header picture is returned and its choices are kept in lang.ini.
    SetupSheetResult RunSetupSheet(const QString& pdfFileName);
    // Writes the sheet's six choice indexes into lang.ini (file and copy in use).
    void SaveSetupSheetChoices(const TfrmInput& sheet);

    // ---- device database -------------------------------------------------------------------
    void GetXMLDBVersion();
    void FindDeviceDatabase();
    void SearchFirmwareList();

    // ---- firmware programming ------------------------------------------------------------
    // A close refused during an upgrade or another transfer: the memo says
    // why the window stays.
    void TellWhyTheWindowStays(bool upgrade);
    // Programs `version` of the connected device from its database; "" on
    // success, else the English failure text. channelCaption is "0" for the
    // firmware page.
    QString ProgramFirmware(const QString& version, const QString& channelCaption);
    void btnUpgradeClick();
    // Programs the version selected in cbFirmware under the version-path
    // rules and shows the outcome; true when programmed.
    bool UpgradeFirmwareWithRules();
    // The version to program for the entry selected in `list` after the
    // release note and the version-path rules; empty when refused or declined.
    // A refusal is shown with `refusalPrefix` before it.
    QString ChooseUpgradeVersion(QComboBox* list, const QString& refusalPrefix = QString());
    // The controller a version was chosen for, as its information read said:
    // the programming that follows reads it again and goes on only when it
    // is the same controller with the same firmware (a copy of another's
    // information packet may have been judged). Kept for the attempts of
    // one upgrade, retries included; without it nothing is programmed.
    std::optional<EscInfo> m_judgedDevice;
    // Probes the device until it answers, for up to 5 s.
    void AwaitDeviceAnswer();
    // The link adapter page's upgrade: each checked channel selected, its
    // controller judged by its own firmware and programmed in turn.
    void btnUpgrade2Click();
    // The upgrade of the controller on the selected channel under the
    // version-path rules; its outcome goes to the memo after the caption.
    bool UpgradeChannelFirmware(const QString& channelCaption);
    // The memo line that sums up a multi-channel upgrade.
    QString ChannelSummaryText(int successes, int failures) const;
    // ProgramFirmware with an exception read as "fail".
    QString RunProgramFirmware(const QString& version, const QString& channelCaption);
    QString UpgradeResultText(const QString& result) const;
    // A masked family whose identity (the source of its mask) never arrived.
    bool MaskWithoutIdentity() const;
    // The end of an upgrade, however it went: the flags of the conversation
    // are cleared so that the next tick identifies the device afresh, and
    // btnUpgrade follows the version list while the indicator is lit.
    void EndUpgradeConversation();
    // Waits up to 5 s for the program card to take a connect command again.
    bool AwaitProgramCard();
    // The hardware is listed in newHv: it must be powered on again after an upgrade.
    bool NeedsPowerCycle() const;
    // The nonce text of the firmware containers (option firmwareNonce).
    QByteArray FirmwareNonceText() const;

    // ---- program-card file library -------------------------------------------------------
    void btnUpdateFileClick();
    // Brings the card's file library to the available version and shows the
    // outcome; true on success.
    bool RunFileLibraryUpdate();
    // The transfer itself: "" on success, else the English failure text.
    // What the user is told besides (files left out, a config.ini that could
    // not be saved) goes to `notes`.
    QString TransferFileLibrary(QStringList* notes);
    // mAvailableVersion from Lcd/config.ini, as the card will hold it.
    void ReadAvailableLibraryVersion();
    // m_cardFiles: the library's own files of the Lcd folder; what else the
    // folder holds is logged and noted in m_cardSkipped.
    void ListCardFiles();
    struct LibraryRun;
    // Asks the card about one library file until it has it, sending the file
    // when it lacks it or config.ini forces it; false when the transfer stops.
    bool BringFileToCard(const filelibrary::LibraryFile& file, int k, LibraryRun& run);
    // The user's text for a file of the Lcd folder that is not sent (logged too).
    QString SkippedFileText(const QString& fileName, filelibrary::SkipReason reason);

    // ---- device menu ------------------------------------------------------------------------
    void DeviceMenuClick(QAction* item);
    void ClearChannelBoxes();

    // ---- link adapter: channel scan and receiver channel tool -------------------------------
    // btnScanClick toggles the scan; every other caller only stops a running one.
    void StartChannelScan();
    void StopChannelScan();
    // What a timer tick does while the scan runs.
    void PollChannelScan();
    void EnableModeMenus(bool enabled);
    void btnReadClick();
    void btnWriteClick();
    void rbChannelChange();
    void ShowChannelResult(const QString& text);
    // One conversation of the receiver tool: the poll timer stands back and
    // the window takes no input meanwhile. The talk returns whether a read
    // succeeded (Write is enabled then).
    void RunChannelTalk(ConversationKind kind, const std::function<bool()>& talk);
    // The first checked channel button's number; 1 when none is checked.
    int CheckedChannel() const;
    std::array<uint8_t, 4> m_receiverRegs{};   // registers 1 and 2 as last read, written back unchanged

    // ---- which device-menu item is checked -------------------------------------------------
    DeviceKind CheckedDevice() const override;
    bool IsDemoMode() const;

    // ---- state of the window (names as the rest of the program uses them) -------------------
    bool m_userClicked = false;
    bool m_configPending = true;
    std::array<bool, 11> m_featureSwitches{};
    QByteArray m_statusKey;
    bool m_snapshotMode = false;
    bool m_autoConnect = true;
    int32_t m_probeCount = 0;
    int32_t m_readAttempts = 0;
    int32_t m_upgradeIndex = 0;
    bool m_familyChanged = false;
    bool m_paramsRead = false;
    bool m_paramError = false;
    bool m_switching = false;
    bool isScan = false;
    bool m_notifyRegistered = false;
    std::atomic<bool> m_definitionReady{false};
    QString m_softwareVersion;
    QString m_localDatabaseVersion;
    QString m_databasePath;
    QStringList m_betaVersions;
    QStringList m_cardFiles;
    QStringList m_cardSkipped;   // said with the outcome of the next transfer
    std::unique_ptr<VERSION> m_definition;
    std::unique_ptr<QThread> m_loaderThread;
    TfrmInfo* m_infoForm = nullptr;
    QPointer<TfrmProgress> m_progressForm;
    std::unique_ptr<QList<QByteArray>> m_deviceList;

    // ---- controls of the stored window (object names as written) -----------------------------
    // menus
    QMenu* File1; QMenu* Device1; QMenu* Version1; QMenu* Help1; QMenu* Style1;
    QAction* English1; QAction* Chinese1; QAction* N1; QAction* Export1; QAction* Import1;
    QAction* Print1; QAction* N2; QAction* Exit1;
    QAction* Default1; QAction* Modern1; QAction* Vista1; QAction* AIR1; QAction* Blend1; QAction* Extreme1;
    QAction* ESCSpeedController1; QAction* MotorChecker1; QAction* LCDProgramCard1;
    QAction* TRAVOBUS1; QAction* TRAVOBUS2; QAction* TRAVOBUS3; QAction* TRAVOBUS4; QAction* TRAVOBUS5;
    QAction* Receiver1;
    QAction* Demo1; QAction* N3;
    QAction* Help2; QAction* About1; QAction* History1; QAction* Update1; QAction* DBUpdate; QAction* test1;
    QActionGroup* m_languageGroup; QActionGroup* m_deviceGroup; QActionGroup* m_versionGroup;

    // regions
    QWidget* Panel1; QWidget* Panel3; QWidget* Panel4; QWidget* Panel6;
    TCalloutPanel* Panel2;
    QTextBrowser* web;
    QStatusBar* StatusBar1; QLabel* m_statusPanel0; QLabel* m_statusPanel1;
    QListWidget* DevListBox;
    PollTimer* Timer1; PollTimer* ttMyThread;

    // navigation
    TNavList* ListBox1; TNavList* ListBox2;
    std::array<TNavEntry*, 13> ListBoxItem{};   // [1..12]
    std::array<QWidget*, 15> tabLayout{};      // [1..14]
    QLabel* imgLogo;

    // connection and settings boxes
    QGroupBox* GroupBox1; QGroupBox* GroupBox2;
    QLabel* Label1; QLabel* Label2; QLabel* Label9; QLabel* Label10;
    TCircle* Circle1; TCircle* Circle2;
    QPushButton* btnConnect; QPushButton* btnUpdate; QPushButton* btnDefault;

    // firmware page
    QPlainTextEdit* eMessage;
    QLabel* Label3; QLabel* Label4; QLabel* Label5; QLabel* Label6; QLabel* Label7; QLabel* Label8;
    QLineEdit* eController; QLineEdit* eHardware; QLineEdit* eFirmware;
    QComboBox* cbFirmware; QLabel* lVersion; QPushButton* btnUpgrade;

    // link-adapter page
    QPlainTextEdit* vgmMessage;
    QLabel* lbLabel3; QLabel* lbLabel4; QLabel* lbLabel5; QLabel* lbLabel6; QLabel* lbLabel7; QLabel* lbVersion;
    QLineEdit* tbController; QLineEdit* tbHardware; QLineEdit* tbFirmware;
    QComboBox* scbFirmware; QPushButton* btnUpgrade2; QPushButton* btnScan;
    QGroupBox* gbChannel; std::array<QCheckBox*, 9> cbChannel{};   // [1..8]

    // receiver page
    QLabel* lbColor; QLabel* lbRotation;
    QRadioButton* rbCW; QRadioButton* rbCCW;
    QCheckBox* cbRed; QCheckBox* cbBlue; QCheckBox* cbGreen;
    QPushButton* btnRead; QPushButton* btnWrite;
    std::array<QRadioButton*, 9> rbChannel{};   // [1..8]
    QPlainTextEdit* sMessage;

    // program-card file library page
    QPushButton* btnUpdateFile;
    QLabel* lCurrentVersion; QLabel* lAvailableVersion; QLabel* lStatus;
    QLineEdit* mCurrentVersion; QLineEdit* mAvailableVersion; QPlainTextEdit* mMessage;

    // head-speed calculator page
    std::array<QLabel*, 17> calcLabel{};          // [1..16], those that exist
    std::array<QWidget*, 20> calcTextBox{};       // [1..19]; 16 and 17 are TCompoundBox
    // rotor page
    QLabel* lblTH; QLabel* lblRPM; QLabel* lblPoles; QLabel* lblZC; QLabel* lblReRPM; QLabel* lblReTH;
    QRadioButton* rbCB; QRadioButton* rbDJC; QGroupBox* gbSelect;

protected:
    // DeviceLink hooks
    void PumpMessages() override;
    bool IsScanning() const override { return isScan; }
    int ModeSelectorIndex() const override;
    void ShowProgressWindow() override;
    void AdvanceProgress(int amount) override;
    void SetProgressPosition(int value) override;
    void SetTransferBlink(bool on) override;
    void SetWaitCursor(bool on) override;
    void EnableMainWindow() override;
    bool IsDoubleHardware() override;
    void OnReadFailure() override;
    bool DeviceNoticePending() const override { return m_pendingArrival || m_pendingRemoval; }
    void DeviceListChanged() override;
    void ConversationEnded(bool recover) override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class WidgetSurface;
    PageSurface& Surface();
    ParameterPages& PageRules();
    DeviceView View();
    void BuildPlannedPage(const PlannedPage& page);
    void ApplyNavigationEntries();
    void WireItemControl(QWidget* control);
    void WireHelpBoxes();
    void BuildWindow();
    void ConnectDeviceMenu();
    void ConnectReceiverTool();
    void BuildMenus();
    void BuildPages();
    void BuildFirmwarePages();
    void BuildToolPages();
    void BuildRotorControls();
    void BuildRecorderPage();
    void WireCalculator();
    void BuildStatusBoxes();
    void SetMainWindowEnabled(bool enabled);
    void ApplyFeatureSwitchesToMenus();
    void ApplyPictures();
    void ApplyWindowTitle();
    void BuildOfflineModelItems(const QStringList& sections);
    void ApplyStyleOptions();
    bool SettingsFileBusy() const;
    SettingsFileDevice SettingsDevice() const;
    // Why an import was refused, in the info box.
    void ShowImportRefusal(const SettingsImport& import);
    // A file the user chose, read when it is a regular file of at most `cap`
    // bytes; otherwise the info box says why (lang.ini keys and defaults,
    // the file's name or the system's reason as %1) and nothing is returned.
    struct ChosenFileTexts {
        QString notRegularKey, notRegular;
        QString tooLargeKey, tooLarge;
        QString unreadableKey, unreadable;
    };
    std::optional<QByteArray> ReadChosenFile(const QString& path, qint64 cap, const ChosenFileTexts& texts);

    // lang.ini as on disk now: the copy in use while the file is still the one
    // it was read from, else a fresh copy; null when the file exists but
    // cannot be opened.
    SharedIni ReadLangIni();
    // lang.ini as read and parsed on another thread while the window is
    // built; the first ReadLangIni takes it.
    void ReadLangIniAhead();

    // The conversations running, outermost first, and the input hold they share.
    struct RunningConversation {
        ConversationKind kind;
        QString doing;
    };
    std::vector<RunningConversation> m_conversations;
    std::unique_ptr<InputHold> m_conversationHold;
    uint64_t m_windowChanges = 0;
    // A close came while a conversation that may end early ran: the window
    // goes once it has returned.
    bool m_closeRequested = false;
    void ApplyConversationHold();
    // What waited for the outermost conversation: the read-failure recovery,
    // the device notices, a close.
    void RunWhatWaited(bool recover);

    HotplugMonitor* m_hotplug = nullptr;
    SharedIni m_langIni;
    mutable QMutex m_langIniLock;
    // The copy last read from the file, and the file's stamp then.
    SharedIni m_langIniRead;
    FileStamp m_langIniStamp;
    std::future<LangIniLoad> m_langIniAhead;
    bool m_activatedOnce = false;
    int m_offlineItemCount = 0;
    bool m_stylePictureSet = false;
    bool m_styleLabelsWhite = false;
    bool m_pendingArrival = false;
    bool m_pendingRemoval = false;
    QString m_writeRefusal;
    bool m_userChoice = false;
    QString m_definitionError;
    // A definition refused for listing too many pages or items: its name and
    // counts, for the user's message (pages -1: none refused).
    QString m_tooLargeName;
    int m_tooLargePages = -1;
    int m_tooLargeItems = 0;
    std::unique_ptr<PageSurface> m_surface;
    std::unique_ptr<ParameterPages> m_pageRules;
};

// The one main window (the program entry creates it).
extern TfrmInterface* frmInterface;
