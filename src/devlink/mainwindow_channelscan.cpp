// The link adapter's channel scan: while it runs, every timer tick asks the
// adapter which of its eight channels have a controller; stopping it routes
// the adapter to the first one found, and the next ticks identify that
// controller.

#include "shell/mainwindow.h"

#include "shell/logger.h"
#include "shell/widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int CanToEscProbes = 20;

} // namespace

void TfrmInterface::btnScanClick()
{
    if (isScan)
        StopChannelScan();
    else
        StartChannelScan();
}

void TfrmInterface::StartChannelScan()
{
    if (isScan) return;
    // The scan takes the device over: not in the middle of a set-up, a
    // device operation or an upgrade.
    if (m_connecting || m_hSending || m_upgrading) {
        LOGLINE(QStringLiteral("Scan not started: the device is busy"));
        return;
    }
    isScan = true;
    btnUpgrade2->setEnabled(false);
    EnableModeMenus(false);
    btnScan->setText(LangText(QStringLiteral("StopScan"), IsChinese() ? QString::fromUtf8("停止") : QStringLiteral("Stop")));
    m_hSending = true;
    SetMainWindowEnabled(true);
    m_frameHeader = TRAVOBUS2->isChecked() ? 0xA8 : 0xB6;
    m_frameTrailer = SwapNibbles(m_frameHeader);
    // What this scan finds decides where the adapter is routed, not what an
    // earlier scan found.
    m_channelPresent.fill(false);
    ClearChannelBoxes();
}

void TfrmInterface::PollChannelScan()
{
    if (!SendScanCommand() || AwaitAckFast(CmdScanChannels) != 0) return;
    // A stop handled while this tick waited for the answer has the last word.
    if (!isScan) return;
    for (size_t k = 0; k < 8; ++k) {
        cbChannel[k + 1]->setChecked(m_channelPresent[k]);
        cbChannel[k + 1]->setEnabled(m_channelPresent[k]);
    }
}

void TfrmInterface::StopChannelScan()
{
    if (!isScan) return;
    isScan = false;
    Timer1->SetEnabled(false);
    // The menus, the button, the window and the device are given back once
    // the adapter is routed: a click in the routing's message pumps must not
    // start a scan, choose a family or toggle the connection under it.
    SetMainWindowEnabled(false);
    auto release = [this] {
        EnableModeMenus(true);
        btnScan->setText(
            LangText(QStringLiteral("StartScan"), IsChinese() ? QString::fromUtf8("扫描") : QStringLiteral("Scan")));
        m_hSending = false;
        SetMainWindowEnabled(true);
    };

    // The routing is a conversation of its own, with the window busy.
    const Conversation routing(*this, ConversationKind::Read, QStringLiteral("the adapter is routed"));
    const auto first = std::find(m_channelPresent.begin(), m_channelPresent.end(), true);
    const int k = first == m_channelPresent.end() ? 0 : static_cast<int>(first - m_channelPresent.begin()) + 1;
    if (k > 0) {
        btnUpgrade2->setEnabled(scbFirmware->count() > 0);
        ChannelSelection selection = SelectChannel(static_cast<uint8_t>(k));
        // Listed but closed under the scan: no routing, but the adapter is
        // still the one to poll.
        if (selection == ChannelSelection::NoDevice && IsDeviceListed()) selection = ChannelSelection::Unacknowledged;
        switch (selection) {
        case ChannelSelection::NoDevice:
            release();
            return;   // the removal handling resets the display
        case ChannelSelection::Unacknowledged:
            // The adapter stays where it was; the handshake goes on from the scan's pair.
            LOGLINE(QStringLiteral("Scan: the adapter did not take channel %1").arg(k));
            ShowMessageText(cbChannel[static_cast<size_t>(k)]->text() + QStringLiteral(": ") +
                                LangText(QStringLiteral("ScanRouteMiss"),
                                         IsChinese() ? QString::fromUtf8("适配器没有确认切换到该通道，请重新扫描")
                                                     : QStringLiteral("the adapter did not confirm the switch to this "
                                                                      "channel; scan again")),
                            0);
            break;
        case ChannelSelection::Acknowledged:
            Delay(150);
            m_frameHeader = TRAVOBUS3->isChecked() ? 0xB6 : 0xA9;
            m_frameTrailer = SwapNibbles(m_frameHeader);
            if (TRAVOBUS4->isChecked()) {
                for (int i = 0; i < CanToEscProbes; ++i) {
                    LOGLINE(QString::fromUtf8("发送连接请求12"));
                    if (SendCommand(CmdConnect)) AwaitAckFlags(CmdConnectReply, 50);
                }
            }
            break;
        }
    }
    release();
    Timer1->SetEnabled(true);
    m_familyChanged = true;
}

void TfrmInterface::EnableModeMenus(bool enabled)
{
    for (QAction* a : {English1, Chinese1, ESCSpeedController1, MotorChecker1, LCDProgramCard1, Receiver1, TRAVOBUS1,
                       TRAVOBUS2, TRAVOBUS3, TRAVOBUS4, TRAVOBUS5})
        a->setEnabled(enabled);
    gbChannel->setEnabled(enabled);
}
