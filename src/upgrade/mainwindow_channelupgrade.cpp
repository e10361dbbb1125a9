// The link adapter's multi-channel upgrade: every checked channel is
// selected, the controller on it identified and judged by its own firmware
// under the version-path rules, and programmed in turn; the memo gets one
// line per channel and a summary.

#include "shell/mainwindow.h"

#include "devlink/frames.h"
#include "shell/logger.h"
#include "shell/scopeexit.h"
#include "shell/widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace {

// The CAN modes speak to the adapter, and to a controller behind it, on
// the motor checker's pair.
constexpr uint8_t CanHeader = HeaderMotorChecker;
constexpr int CanToEscProbes = 20;
constexpr int CanToEscProbeMs = 50;

} // namespace

QString TfrmInterface::ChannelSummaryText(int successes, int failures) const
{
    const bool chinese = IsChinese();
    if (successes == 0)
        return LangText(QStringLiteral("ChannelUF"),
                        chinese ? QString::fromUtf8("没有更新任何通道") : QStringLiteral("No update any channel"));
    const QString finished = LangText(QStringLiteral("ChannelFinish"), chinese ? QString::fromUtf8("个通道更新固件完成，")
                                                                              : QStringLiteral("Update the firmware successfully "));
    const QString failed = LangText(QStringLiteral("ChannelFail"), chinese ? QString::fromUtf8("个通道更新固件失败")
                                                                          : QStringLiteral("Update the firmware failed "));
    if (chinese) return QString::number(successes) + finished + QString::number(failures) + failed;
    // The language file cannot keep a blank at the end of a value, so the
    // English texts get theirs back before the figure.
    auto beforeFigure = [](const QString& text) {
        return text.isEmpty() || text.back().isSpace() ? text : text + QLatin1Char(' ');
    };
    return beforeFigure(finished) + QString::number(successes) + QStringLiteral("channels, ") + beforeFigure(failed) +
           QString::number(failures) + QStringLiteral("channels");
}

bool TfrmInterface::UpgradeChannelFirmware(const QString& channelCaption)
{
    if (m_upgradeIndex > 0) scbFirmware->setCurrentIndex(m_upgradeIndex - 1);
    if (Demo1->isChecked() || (m_hSending && m_upgradeIndex < 1) || !m_connected ||
        !btnUpgrade2->isEnabledTo(centralWidget()))
        return false;
    m_hSending = true;
    scbFirmware->setFocus();
    m_upgradeIndex = scbFirmware->currentIndex() + 1;
    const QString prefix = channelCaption + QStringLiteral(": ");

    AwaitDeviceAnswer();
    const ScopeExit forgetJudgement([this] { m_judgedDevice.reset(); });
    QString result;
    QString version;
    // Each channel is judged by what its own controller reports, not by the
    // controller identified before it; one of another model than the list
    // was made for is not programmed.
    if (!GetInformation(0).isEmpty())
        result = QStringLiteral("ESC Error.");
    else
        version = ChooseUpgradeVersion(scbFirmware, prefix);

    bool done = false;
    if (!version.isEmpty() || !result.isEmpty()) {
        if (result.isEmpty()) result = RunProgramFirmware(version, channelCaption);
        done = result.isEmpty();
        m_statusKey = done ? "upgrade_succ" : "upgrade_fail";
        ShowMessageText(prefix + UpgradeResultText(result), 0);
    }
    // The adapter stays connected; the next channel follows.
    m_hSending = false;
    m_upgradeIndex = 0;
    m_readAttempts = 0;
    if (Circle1->IsLit()) btnUpgrade2->setEnabled(scbFirmware->count() > 0);
    return done;
}

void TfrmInterface::btnUpgrade2Click()
{
    if (!ControlEnabled(btnUpgrade2, QStringLiteral("Channel upgrade"))) return;
    // The upgrade takes the device over: not in the middle of a set-up, a
    // scan or another device operation.
    if (isScan || m_connecting || m_upgrading || (m_hSending && m_upgradeIndex < 1)) {
        LOGLINE(QStringLiteral("Channel upgrade not started: the device is busy"));
        return;
    }
    // One conversation from the first channel to the last: the window stays
    // open, and no notice, tick or click comes between the channels.
    const Conversation upgrade(*this, ConversationKind::Upgrade, QStringLiteral("the channels are upgraded"));
    SetMainWindowEnabled(false);
    // The poll timer stands back until every channel is done, also in the
    // moments between channels when no upgrade flag is set.
    Timer1->SetEnabled(false);
    int successes = 0;
    int failures = 0;

    auto useMarkers = [this](uint8_t header) {
        m_frameHeader = header;
        m_frameTrailer = SwapNibbles(header);
    };
    auto probeTwice = [this] {
        for (int i = 0; i < 2; ++i) {
            LOGLINE(QString::fromUtf8("发送连接请求15"));
            if (SendCommand(CmdConnect)) AwaitAckFast(CmdConnectReply);
        }
    };

    // Every channel is compared with the controller the list was made for,
    // not with the one read on the channel before it.
    const EscInfo identified = m_escInfo;
    for (int n = 1; n <= 8; ++n) {
        QCheckBox* box = cbChannel[static_cast<size_t>(n)];
        if (!box->isChecked()) continue;
        if (upgrade.Lost()) {
            // The adapter is gone: the channels left are neither upgraded nor failed.
            LOGLINE(QStringLiteral("Channel upgrade ends: the adapter is gone"));
            break;
        }
        if (IsDeviceListed()) m_escInfo = identified;
        const QString caption = box->text();
        useMarkers(TRAVOBUS2->isChecked() ? HeaderLinkAdapter : CanHeader);
        m_hSending = true;
        m_connected = true;
        probeTwice();
        AwaitAckFast(CmdConnectReply);

        if (SelectChannel(static_cast<uint8_t>(n)) == ChannelSelection::Acknowledged) {
            useMarkers(TRAVOBUS3->isChecked() ? CanHeader : HeaderSpeedController);
            m_hSending = false;
            if (TRAVOBUS4->isChecked()) {
                for (int i = 0; i < CanToEscProbes; ++i) {
                    PumpMessages();
                    LOGLINE(QString::fromUtf8("发送连接请求16"));
                    if (SendCommand(CmdConnect)) AwaitAckFlags(CmdConnectReply, CanToEscProbeMs);
                }
            }
            if (UpgradeChannelFirmware(caption))
                ++successes;
            else
                ++failures;
        } else {
            // Given up: counted neither way.
            ShowMessageText(caption + QStringLiteral(": ") +
                                LangText(QStringLiteral("ChannelMiss"),
                                         IsChinese() ? QString::fromUtf8("通道选择没有应答")
                                                     : QStringLiteral("the channel did not answer its selection")),
                            0);
        }
        probeTwice();
    }

    // A removal on the way has cleared the device texts: they stay clear.
    if (IsDeviceListed()) m_escInfo = identified;
    useMarkers(HeaderLinkAdapter);
    m_hSending = false;
    ShowMessageText(ChannelSummaryText(successes, failures), 0);
    Timer1->SetEnabled(true);
    SetMainWindowEnabled(true);
}
