// Finding the adapter again after plug-in and removal, opening it, and
// resetting the connection display.

#include "shell/mainwindow.h"

#include "devlink/hotplug.h"
#include "shell/logger.h"
#include "shell/uiservice.h"
#include "shell/widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

void TfrmInterface::RegisterDevice()
{
    m_notifyRegistered = true;
    m_hotplug = new HotplugMonitor(this);
    connect(m_hotplug, &HotplugMonitor::deviceArrived, this, [this] { OnDeviceNotice(true); });
    connect(m_hotplug, &HotplugMonitor::deviceRemoved, this, [this] { OnDeviceNotice(false); });
    if (!m_hotplug->start())
        Ui().MessageBox(this, QString::fromUtf8("注册USB设备通知失败"), QString::fromUtf8("错误"),
                        UiService::Icon::Error);
}

void TfrmInterface::OnDeviceNotice(bool arrival)
{
    // A notice that comes while a conversation, a set-up or an upgrade runs
    // waits until it has ended, so that the device is not closed or replaced
    // under it.
    if (arrival) m_pendingArrival = true;
    else m_pendingRemoval = true;
    HandlePendingNotices();
}

void TfrmInterface::HandlePendingNotices()
{
    if (!m_pendingArrival && !m_pendingRemoval) return;
    if (m_closeRequested) return;
    if (InConversation()) {
        // Its end handles the notices. A removal that took the
        // conversation's own device off the bus ends it now, at its next
        // wait: nothing more goes out, and nothing else is opened meanwhile.
        if (m_pendingRemoval && IsDeviceOpen() && !ConversationDeviceLost() && !OpenDeviceOnTheBus()) {
            LOGLINE(QStringLiteral("The device in use left the bus: the conversation with it ends"));
            CloseDevice();
        }
        return;
    }
    // A running scan holds m_hSending but gives way to a removal, which stops it.
    const bool onlyScanning = isScan && !m_pendingArrival;
    if ((m_hSending && !onlyScanning) || m_connecting || m_upgrading) {
        QTimer::singleShot(100, this, &TfrmInterface::HandlePendingNotices);
        return;
    }
    // An arrival rebuilds everything, so it covers a removal noticed with it.
    const bool arrival = m_pendingArrival;
    m_pendingArrival = m_pendingRemoval = false;
    if (arrival)
        HidCtlDeviceArrival();
    else
        HidCtlDeviceRemove();
}

void TfrmInterface::HidCtlDeviceArrival()
{
    LOGLINE(QString::fromUtf8("USB设备插入"));
    EndOfflineMode();
    m_deviceList = std::make_unique<QList<QByteArray>>();
    ResetConnectionState();
    ClearDeviceList();
    HidCtlEnumerate();
    ReopenDevice();
    if (IsTravobus(CheckedDevice())) {
        m_frameHeader = 0xA8;
        m_frameTrailer = 0x8A;
    } else {
        m_frameHeader = 0xAB;
        m_frameTrailer = 0xBA;
    }
}

void TfrmInterface::HidCtlDeviceRemove()
{
    LOGLINE(QString::fromUtf8("USB设备移除"));
    m_userClicked = false;
    // During a scan only the scan talks to the adapter: the removal probes
    // would go out in the middle of it on the scan's pair, which nothing
    // answers in the CAN modes, and the adapter would be closed under it.
    // The bus is asked instead; an adapter still on it means another device
    // went, and the scan goes on.
    if (isScan && OpenDeviceOnTheBus()) {
        LOGLINE(QStringLiteral("The adapter is still there: the scan goes on"));
        return;
    }
    const Conversation probes(*this, ConversationKind::Probe, QStringLiteral("a removal is probed"));
    HidCtlEnumerate();
}

bool TfrmInterface::HidCtlEnumerate()
{
    if (ProbeAfterRemoval()) return true;
    ClearDeviceList();
    HidConnect();
    return true;
}

void TfrmInterface::HidConnect()
{
    if (EnumerateMatchingDevices() > 0) {
        Timer1->SetEnabled(true);
        return;
    }
    if (m_upgrading) return;
    ResetHidLibrary();
    m_devicePath.clear();
    m_escInfo.ClearDeviceTexts();
    ResetConnectionState();
    ListBoxItemClick(ListBoxItem[1]);
    LoadDeviceDefinition(QString());
    BuildParameterPages();
    StopChannelScan();
    if (m_frameHeader == 0xB6) {
        m_frameHeader = 0xA8;
        m_frameTrailer = 0x8A;
    }
    if (IsAdapterMode(CheckedDevice()))
        for (int i = 1; i <= 8; ++i) cbChannel[static_cast<size_t>(i)]->setChecked(false);
    SetMainWindowEnabled(true);
}

void TfrmInterface::ReopenDevice()
{
    if (m_upgradeIndex == 0) FreeProgressWindow();
    CloseDevice();
    if (!IsDeviceListed()) return;
    ResetConnectionState();
    OpenSelectedDevice();
    m_readAttempts = 0;
    Timer1->SetEnabled(true);
}

void TfrmInterface::ResetConnectionState()
{
    ++m_windowChanges;
    Timer1->SetEnabled(false);
    eMessage->clear();
    m_escInfo.ClearDeviceTexts();
    m_cardInfo.ClearDeviceTexts();
    m_connecting = false;
    m_userClicked = false;   // a click pending on the pages must not hold off the next set-up
    if (!m_upgrading) {
        m_connected = false;
        m_hSending = false;
    }
    Circle1->SetAnimation(false);
    Circle2->SetAnimation(false);
    Circle1->SetFill(QLatin1String(kDarkColour));
    Circle2->SetFill(QLatin1String(kDarkColour));
    btnUpdate->setEnabled(false);
    btnDefault->setEnabled(false);
    btnUpgrade->setEnabled(false);
    EnableItemControls(false);
    for (QAction* a : Version1->actions()) a->setEnabled(true);
}

void TfrmInterface::OnReadFailure()
{
    // The link has already reset the HID library and the device texts.
    ResetConnectionState();
    ListBoxItemClick(ListBoxItem[1]);
    LoadDeviceDefinition(QString());
    BuildParameterPages();
    if (isScan) {
        btnScanClick();
        btnScan->hide();
    }
    if (m_frameHeader == 0xB6) {
        m_frameHeader = 0xA8;
        m_frameTrailer = 0x8A;
    }
    if (IsAdapterMode(CheckedDevice()))
        for (int i = 1; i <= 8; ++i) cbChannel[static_cast<size_t>(i)]->setChecked(false);
    HidCtlDeviceArrival();
}
