// Creation, first activation and shutdown of the main window, and the hooks
// through which the device conversation reaches the window.

#include "mainwindow.h"

#include "frminfo.h"
#include "frmprogress.h"
#include "inputhold.h"
#include "params/definition.h"
#include "params/pagesurface.h"
#include "params/parampages.h"
#include "shell/featureswitches.h"
#include "shell/logger.h"
#include "shell/programfolder.h"
#include "widgets.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextBrowser>
#include <QThread>

TfrmInterface* frmInterface = nullptr;

TfrmInterface::TfrmInterface(QWidget* parent)
    : QMainWindow(parent), m_definition(std::make_unique<VERSION>())
{
    frmInterface = this;
    ReadLangIniAhead();
    BuildWindow();
    ConnectDeviceMenu();
    Timer1 = new PollTimer(200, [this] {
        // An idle connection logs the same lines every tick; they are collapsed.
        const LogTickScope tick;
        const bool wasConnected = m_connected;
        Timer1Timer();
        // A click still pending on the pages must not hold off setting up
        // the device again once its connection dropped.
        if (wasConnected && !m_connected) m_userClicked = false;
    }, this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    ttMyThread = new PollTimer(2500, [] {}, this);   // never enabled
    ttMyThread->setObjectName(QStringLiteral("ttMyThread"));
    Timer1->SetEnabled(true);
    FormCreate();
}

TfrmInterface::~TfrmInterface()
{
    Timer1->SetEnabled(false);
    // A background definition load hands its pictures to this thread: keep
    // serving it until it has finished.
    if (m_loaderThread)
        while (!m_loaderThread->wait(5)) QCoreApplication::processEvents();
    CloseDevice();
    if (frmInterface == this) frmInterface = nullptr;
}

void TfrmInterface::FormCreate()
{
    m_hasModeTable = m_countLayout = m_advancedCurves = m_userClicked = false;
    m_protocolA = true;
    m_upgrading = false;
    m_configPending = true;
    m_featureSwitches = DefaultFeatureSwitches;

    GetXMLDBVersion();

    const QString helpPage = ProgramFolder() + QStringLiteral("help/help.html");
    if (QFile::exists(helpPage)) web->setSource(QUrl::fromLocalFile(helpPage));

    {
        // A file that cannot be read gives an empty copy: every text its default.
        SharedIni lang = ReadLangIni();
        QMutexLocker lock(&m_langIniLock);
        m_langIni = lang ? lang : std::make_shared<const IniFile>();
    }
    Panel2->SetCallout(0, 0);

    m_frameHeader = 0xAB;
    m_frameTrailer = 0xBA;
    m_upgradeIndex = 0;
    m_readAttempts = 0;
    m_statusKey.clear();
    m_hSending = m_connected = m_connecting = false;
    m_snapshotMode = false;
    m_autoConnect = true;
    m_probeCount = 0;
    FreeProgressWindow();
    m_deviceAddress = 'd';

    m_cardInfo.ClearDeviceTexts();
    m_escInfo.ClearDeviceTexts();
    m_infobuf.fill(0);
    m_idbuf.fill(0);
    m_maxValues.fill(0);
    m_curvePoints.fill(0xFF);

    try {
        ApplyLanguage();
    } catch (const std::exception& e) {
        LOGLINE(QStringLiteral("ApplyLanguage: ") + QString::fromLocal8Bit(e.what()));
    }

    ListBox1->SetItemIndex(0);
    ListBoxItemClick(ListBoxItem[1]);

    ReadAvailableLibraryVersion();
}

void TfrmInterface::FormActivate()
{
    if (!m_deviceList) {
        m_deviceList = std::make_unique<QList<QByteArray>>();
        if (!m_notifyRegistered) RegisterDevice();
        HidCtlDeviceArrival();
    }
    if (!m_configPending) return;

    switch (ReadFeatureSwitchesFile(ProgramFolder() + QStringLiteral("config.dat"), m_featureSwitches)) {
    case FeatureFileResult::Missing:
    case FeatureFileResult::Read:
        m_configPending = false;
        break;
    case FeatureFileResult::Failed:
        break;   // defaults are in place; the next activation reads the file again
    }
    try {
        ApplyLanguage();
    } catch (const std::exception& e) {
        LOGLINE(QStringLiteral("ApplyLanguage: ") + QString::fromLocal8Bit(e.what()));
    }
}

void TfrmInterface::FormDestroy()
{
    if (!tabLayout[11]->isHidden()) {
        ListBox1->SetItemIndex(0);
        ListBoxItemClick(ListBoxItem[1]);
    }
}

void TfrmInterface::Exit1Click() { close(); }

void TfrmInterface::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TfrmInterface::closeEvent(QCloseEvent* event)
{
    if (InConversation()) {
        event->ignore();
        const ConversationKind kind = RunningConversationKind();
        if (kind == ConversationKind::Write || kind == ConversationKind::Upgrade) {
            // Settings or firmware on their way: a close would leave the
            // device half-written, so the window stays until they are done.
            TellWhyTheWindowStays(kind == ConversationKind::Upgrade);
            return;
        }
        // A probe or a read ends at its next wait: its device is closed, so
        // nothing more goes out, and the window goes once it has returned.
        LOGLINE(QStringLiteral("Close taken: the conversation with the device ends first"));
        m_closeRequested = true;
        CloseDevice();
        return;
    }
    // A channel scan holds m_hSending between its ticks; it does not hold the
    // window. A close taken while a conversation ran goes through once it
    // has returned, whatever flag it left.
    if (!m_closeRequested && (m_upgrading || (m_hSending && !isScan))) {
        event->ignore();
        return;
    }
    FormDestroy();
    event->accept();
}

void TfrmInterface::TellWhyTheWindowStays(bool upgrade)
{
    const QString text =
        upgrade ? LangText(QStringLiteral("upgrade_running"),
                           IsChinese() ? QString::fromUtf8("正在升级，升级结束后才能关闭窗口。")
                                       : QStringLiteral("An upgrade is running: the window can be closed once it has ended."))
                : LangText(QStringLiteral("transfer_running"),
                           IsChinese() ? QString::fromUtf8("正在写入设备，写入结束后才能关闭窗口。")
                                       : QStringLiteral("The device is being written: the window can be closed once "
                                                        "it has ended."));
    LOGLINE(upgrade ? QStringLiteral("Close refused: an upgrade is running")
                    : QStringLiteral("Close refused: the device is being written"));
    // Once is enough while the line is still the newest.
    if (MessageMemo()->toPlainText().section(QLatin1Char('\n'), 0, 0) != text) ShowMessageText(text, 0);
}

SharedIni TfrmInterface::LangIni() const
{
    QMutexLocker lock(&m_langIniLock);
    return m_langIni;
}

DeviceKind TfrmInterface::CheckedDevice() const
{
    const std::pair<QAction*, DeviceKind> items[] = {
        {ESCSpeedController1, DeviceKind::EscSpeedController}, {MotorChecker1, DeviceKind::MotorChecker},
        {LCDProgramCard1, DeviceKind::LcdProgramCard},         {TRAVOBUS1, DeviceKind::Travobus1},
        {TRAVOBUS2, DeviceKind::Travobus2},                    {TRAVOBUS3, DeviceKind::Travobus3},
        {TRAVOBUS4, DeviceKind::Travobus4},                    {TRAVOBUS5, DeviceKind::Travobus5},
        {Receiver1, DeviceKind::Receiver},
    };
    for (const auto& [action, kind] : items)
        if (action->isChecked()) return kind;
    return DeviceKind::None;
}

bool TfrmInterface::IsDemoMode() const { return Demo1->isChecked(); }

// ---- DeviceLink hooks ----------------------------------------------------------

void TfrmInterface::PumpMessages() { QApplication::processEvents(); }

int TfrmInterface::ModeSelectorIndex() const
{
    // The current pages only: an earlier build's selector may still wait for deletion.
    for (size_t n = 2; n <= 7; ++n)
        if (const QWidget* page = tabLayout[n])
            if (const auto* mode = page->findChild<QComboBox*>(QStringLiteral("cbMode"))) return mode->currentIndex();
    return -1;
}

void TfrmInterface::ShowProgressWindow()
{
    if (TfrmProgress* progress = m_progressForm; progress && !progress->isVisible()) progress->show();
}

void TfrmInterface::AdvanceProgress(int amount)
{
    if (TfrmProgress* progress = m_progressForm) progress->Advance(amount);
}

void TfrmInterface::SetProgressPosition(int value)
{
    if (TfrmProgress* progress = m_progressForm) progress->SetPosition(value);
}

void TfrmInterface::SetTransferBlink(bool on) { Circle2->SetAnimation(on); }

void TfrmInterface::SetWaitCursor(bool on)
{
    if (on)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void TfrmInterface::EnableMainWindow() { SetMainWindowEnabled(true); }

void TfrmInterface::SetMainWindowEnabled(bool enabled)
{
    // The window is disabled while a set-up, a transfer or an upgrade runs;
    // the message loop keeps running, user input does not reach the controls.
    centralWidget()->setEnabled(enabled);
    menuBar()->setEnabled(enabled);
}

void TfrmInterface::DeviceListChanged()
{
    DevListBox->clear();
    DevListBox->addItems(m_listedDevices);
}
