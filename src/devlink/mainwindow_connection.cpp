// The polling timer and the connection set-up: probe, identify, choose the
// database and the definition, read maxima, curve points and the image,
// build the pages.

#include "shell/mainwindow.h"

#include "devlink/clock.h"
#include "params/definition.h"
#include "shell/frmprogress.h"
#include "shell/logger.h"
#include "shell/widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

namespace {

const QString kCardAnswered = QStringLiteral("Get LCD Information Successfully");

QString TrueFalse(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// The background load of the connected device's definition.
class MyThread : public QThread {
public:
    explicit MyThread(bool createSuspended) : m_suspended(createSuspended) {}
    bool createdSuspended() const { return m_suspended; }

protected:
    void run() override
    {
        if (frmInterface) frmInterface->LoadDefinitionThreadBody();
    }

private:
    bool m_suspended;
};

bool ModelWithImage(const QByteArray& model)
{
    return model.contains("Corvelle_V4") || model.contains("Corvelle_HV_V4") || model.contains("Corvelle_V5") ||
           model.contains("Corvelle_HV_V5") || model == "KOLVIR_V5" || model == "S.BUS2 Bridge" ||
           model == "MARINE_ESC" || model == "ROAD_ESC" || model == "MOTOR_PROBE";
}

bool IsLongImageHardware(const QByteArray& hardware)
{
    return hardware.startsWith("DROVANETH_456") || HasQx4SdMarker(hardware);
}

// Image reads of one device before the set-up gives up on it.
constexpr int kMaxReadAttempts = 3;
// While connected, every failed send is retried for up to 1.5 s; the
// keep-alive probes give up after this long, so that a stalled adapter is
// shown as gone within seconds, as an unanswered controller is.
constexpr uint32_t kKeepAliveLimitMs = 3000;

} // namespace

void TfrmInterface::Timer1Timer()
{
    // A tick that fires inside a conversation's wait starts nothing; nor
    // does one after a close was taken.
    if (InConversation() || m_closeRequested) return;
    LOGLINE(QStringLiteral("isScan:") + TrueFalse(isScan));
    if (isScan) {
        const Conversation poll(*this, ConversationKind::Probe, QStringLiteral("the channel scan polls the adapter"));
        PollChannelScan();
        return;
    }
    LOGLINE(QStringLiteral("A:%1  B:%2  C:%3  D:%4  E:%5")
                .arg(TrueFalse(IsDemoMode()))
                .arg(m_listedDevices.size())
                .arg(TrueFalse(m_hSending), TrueFalse(m_connecting), TrueFalse(m_upgrading)));
    if (IsDemoMode() || !IsDeviceListed() || m_hSending || m_connecting || m_upgrading) return;
    // After the last failed image read the device is left alone until it
    // arrives again, is reopened or the user presses Connect.
    if (!m_connected && m_readAttempts >= kMaxReadAttempts) return;
    if (m_familyChanged) {
        m_familyChanged = false;
        m_connected = false;
    }
    const Conversation tick(*this, ConversationKind::Probe,
                            m_connected ? QStringLiteral("the connection is probed") : QStringLiteral("a device is probed"));
    ConnectionDevice();
}

void TfrmInterface::ConnectionDevice()
{
    m_connecting = true;
    Circle2->SetFill(QLatin1String(kDarkColour));
    int i = 0;
    QString info;
    bool succeeded = false;
    uint32_t t0 = TickCount();
    const DeviceKind device = CheckedDevice();
    const bool wasConnected = m_connected;

    auto finish = [&] {
        // Step 7 and 8: every way out ends here. Disconnected by the user,
        // the indicator stays dark.
        if (m_autoConnect) Circle1->SetFill(QLatin1String(kLitColour));
        if (!succeeded && !m_connected) {
            // A connection lost: what the user aimed at it is gone.
            if (wasConnected) ++m_windowChanges;
            if (info == kCardAnswered)
                FreeProgressWindow();
            else
                LOGLINE(QString::fromUtf8("未准备好及未能获取到参数"));
            try {
                Circle1->SetFill(QLatin1String(kDarkColour));
                m_statusKey.clear();
                eMessage->clear();
                vgmMessage->clear();
                mMessage->clear();
                for (QWidget* w : {static_cast<QWidget*>(eController), static_cast<QWidget*>(eHardware),
                                   static_cast<QWidget*>(eFirmware), static_cast<QWidget*>(cbFirmware),
                                   static_cast<QWidget*>(btnUpdate), static_cast<QWidget*>(btnDefault),
                                   static_cast<QWidget*>(btnUpgrade), static_cast<QWidget*>(tbController),
                                   static_cast<QWidget*>(tbHardware), static_cast<QWidget*>(tbFirmware),
                                   static_cast<QWidget*>(scbFirmware), static_cast<QWidget*>(btnUpgrade2)})
                    w->setEnabled(false);
                if (ListBox1->ItemIndex() != 0) {
                    ListBox1->SetItemIndex(0);
                    ListBoxItemClick(ListBoxItem[1]);
                }
                EnableItemControls(false);
            } catch (const std::exception& e) {
                LOGLINE(QString::fromLocal8Bit(e.what()));
            }
        }
        m_hSending = false;
        m_connecting = false;
        LOGLINE(QString::fromUtf8("ConnectionDevice结束"));
        // A plug-in or removal noticed during the tick is handled once the
        // tick's conversation has ended.
    };

    // 2. Probe.
    if (m_autoConnect) {
        const uint32_t probeStart = TickCount();
        for (;;) {
            PumpMessages();
            if (i > 0) Delay(150);
            t0 = TickCount();
            LOGLINE(QString::fromUtf8("发送连接请求"));
            bool again = false;
            if (!SendCommand(0))
                again = ++i < 20;
            else if (AwaitAckFast(1) != 0)
                again = ++i < 10;
            else
                break;
            if (!IsDeviceOpen() || DeviceNoticePending()) {
                // The adapter is gone, or a plug-in or removal waits: nothing
                // more to learn from probing; the notice is handled at the end.
                LOGLINE(QStringLiteral("Probe loop ended: device gone or device notice pending"));
                m_connected = false;
                finish();
                return;
            }
            if (again && !(m_connected && TickCount() - probeStart >= kKeepAliveLimitMs)) continue;
            // The device did not answer: try the other protocol on the next tick
            // when the adapter is unknown or one of the boxes that speak both.
            if (device != DeviceKind::Receiver) {
                const QByteArray& card = m_cardInfo.hardware;
                if (card.isEmpty() || card.contains("QRVTBOX_V2.5") || card.contains("QRVTBOX_V3.0") ||
                    card.contains("QX325"))
                    m_protocolA = !m_protocolA;
                else
                    m_protocolA = true;
            }
            m_connected = false;
            finish();
            return;
        }
    } else {
        PumpMessages();
        t0 = TickCount();
        if (m_probeCount < 1) {
            if (!SendCommand(5)) {
                finish();
                return;
            }
            ++m_probeCount;
        }
    }

    // 3.
    i = 0;
    if (!m_autoConnect || m_connected || m_userClicked) {
        finish();
        return;
    }

    // 4. Identify the unit. From here on the window shows the set-up as busy.
    const Conversation setUp(*this, ConversationKind::Read, QStringLiteral("the device is being set up"));
    // Whatever the user aimed at the window before the set-up, it was not
    // at the device the set-up brings.
    ++m_windowChanges;
    LOGLINE(QString::fromUtf8("获取硬件信息"));
    if (TfrmProgress* progress = m_progressForm)
        progress->show();
    else
        OpenProgressWindow(5000);
    m_hSending = true;
    SetMainWindowEnabled(false);
    Timer1->SetEnabled(false);
    if (device == DeviceKind::Travobus1) {
        LOGLINE(QStringLiteral("TRAVOBUS"));
        if (SendLinkCommand(21, 1)) AwaitAckFast(21);
    } else if (IsAdapterMode(device)) {
        LOGLINE(QStringLiteral("TRAVOBUS OTHER"));
        if (SendLinkCommand(21, 2)) AwaitAckFast(21);
    } else if (device == DeviceKind::Travobus5) {
        LOGLINE(QStringLiteral("TRAVOBUS SETTINGS"));
        if (SendLinkCommand(21, 3)) AwaitAckFast(21);
    }
    Delay(500);
    info = GetInformation(1);
    Timer1->SetEnabled(true);
    if (!info.isEmpty()) {
        if (info != kCardAnswered) {
            LOGLINE(QString::fromUtf8("请求硬件信息失败"));
            FreeProgressWindow();
        }
        SetMainWindowEnabled(true);
        finish();
        return;
    }

    // 5. The definition loads in the background while the database is chosen.
    LOGLINE(QString::fromUtf8("获取硬件信息成功"));
    StartDefinitionLoader();
    FindDeviceDatabase();
    WaitForDefinition();
    SearchFirmwareList();

    m_connected = true;
    for (QAction* a : Version1->actions()) a->setEnabled(false);
    Circle1->SetFill(QLatin1String(kLitColour));
    std::fill(m_paramImage.begin(), m_paramImage.end(), 0);
    m_reading = true;

    if (m_readAttempts < kMaxReadAttempts && m_definition->maxValue == 1) {
        while (TickCount() - t0 < 5000 && IsDeviceOpen()) {
            LOGLINE(QString::fromUtf8("发送连接请求2"));
            if (SendCommand(0) && AwaitAckFast(1) == 0) break;
        }
        LOGLINE(QString::fromUtf8("请求电调最大值"));
        if (SendCommand(34)) AwaitMaxValues(150);
    }
    if (m_readAttempts < kMaxReadAttempts && m_advancedCurves) {
        m_curvePoints.fill(0xFF);
        LOGLINE(QString::fromUtf8("请求高级曲线表"));
        if (!GetParameter(37, m_curvePoints.data(), static_cast<int>(m_curvePoints.size())))
            LOGLINE(QStringLiteral("Get Curve Fail."));
        LOGLINE(QString::fromUtf8("请求高级曲线表结束"));
    }

    if (!m_connected || !IsDeviceOpen()) {
        // The read-failure recovery ran during these reads: the device is gone
        // or opened afresh, and the connection display is already reset.
        LOGLINE(QStringLiteral("Device lost while reading maxima or curve points"));
        m_reading = false;
        FreeProgressWindow();
        SetMainWindowEnabled(true);
        finish();
        return;
    }

    const QByteArray& model = m_escInfo.model;
    const QByteArray& hardware = m_escInfo.hardware;
    // The aero units' pages show and write back bytes 7 to 14 of the image:
    // without reading it they would show zeros and a write would zero the
    // rest of the device's settings block.
    const bool readImage = (device == DeviceKind::EscSpeedController && hardware != "0" &&
                            (model == "AERO_ESC" || model == "Corvelle_V3")) ||
                           ModelWithImage(model) || IsAeroUnitModel(model);
    if (!readImage) {
        LOGLINE(QString::fromUtf8("进入计算界面显示"));
        BuildParameterPages();
        succeeded = true;
    } else if (++m_readAttempts >= kMaxReadAttempts) {
        LOGLINE(QString::fromUtf8("获取信息XXXB"));
        if (m_readAttempts == kMaxReadAttempts)
            ShowMessageText(LangText(QStringLiteral("parameter_error"), QStringLiteral("Error to Read Parameter.")),
                            1);
        // The image could not be read: the device must not look connected with
        // an empty image that a write would send.
        m_connected = false;
        m_paramsRead = false;
        BuildParameterPages();
    } else {
        LOGLINE(QString::fromUtf8("获取信息XXXA"));
        int maximum = 240;
        if (IsLongImageHardware(hardware))
            maximum = 4832;
        else if (model == "KOLVIR_V5" || model == "S.BUS2 Bridge")
            maximum = 2100;
        if (!m_protocolA) maximum = 4000;
        TfrmProgress* progress = m_progressForm ? m_progressForm.data() : OpenProgressWindow(maximum);
        progress->ProgressBar1->setMaximum(maximum);
        progress->ProgressBar1->setValue(0);
        progress->show();

        const QString result = GetSettings();
        if (!result.isEmpty() && IsAeroUnitModel(model) && m_connected && IsDeviceOpen()) {
            // An aero unit stays connected without its image, as when it was
            // never read: pages without values, and no write, which would
            // send zeros over the unit's settings.
            LOGLINE(QStringLiteral("Aero unit image not read (") + result + QStringLiteral("): writing disabled"));
            m_readAttempts = 0;
            m_paramsRead = false;
            std::fill(m_paramImage.begin(), m_paramImage.end(), 0);
            BuildParameterPages();
            btnUpdate->setEnabled(false);
            succeeded = true;
        } else if (!result.isEmpty()) {
            m_connected = false;
            m_paramsRead = false;
            EnableItemControls(false);
            FreeProgressWindow();
            SetMainWindowEnabled(true);
            finish();
            return;
        } else {
            m_readAttempts = 0;
            m_paramsRead = true;
            SearchFirmwareList();
            WaitForDefinition();
            BuildParameterPages();
            succeeded = true;
        }
    }

    // 6. The scan button comes back once the adapter answers again after a
    // read failure took it away.
    if (device == DeviceKind::Travobus5) Timer1->SetEnabled(false);
    btnScan->show();
    SetMainWindowEnabled(true);
    m_reading = false;
    FreeProgressWindow();
    finish();
}

void TfrmInterface::btnConnectClick()
{
    // A running scan ends first, as on any other choice that changes what
    // the timer does: toggled under it, the scan would lose its hold on the
    // device and go on polling.
    StopChannelScan();
    m_autoConnect = !m_autoConnect;
    m_probeCount = 0;
    m_readAttempts = 0;
    if (m_autoConnect) {
        m_hSending = m_connected = m_connecting = m_userClicked = false;
        btnUpdate->setEnabled(true);
        btnDefault->setEnabled(true);
        btnConnect->setText(LangText(QStringLiteral("DisConnect"), QStringLiteral("DisConnect")));
    } else {
        btnConnect->setText(LangText(QStringLiteral("Connect"), QStringLiteral("Connect")));
        btnUpdate->setEnabled(false);
        btnDefault->setEnabled(false);
        Circle1->SetFill(QLatin1String(kDarkColour));
    }
}

void TfrmInterface::StartDefinitionLoader()
{
    // One load at a time: a previous worker finishes its load before it goes.
    if (m_loaderThread) {
        m_loaderThread->requestInterruption();
        while (!m_loaderThread->wait(5)) PumpMessages();
        m_loaderThread.reset();
    }
    m_definitionReady = false;
    m_loaderThread = std::make_unique<MyThread>(false);
    m_loaderThread->start();
}

void TfrmInterface::WaitForDefinition()
{
    while (!m_definitionReady) {
        PumpMessages();
        if (m_loaderThread && m_loaderThread->isFinished() && !m_definitionReady) break;
        QThread::msleep(1);
    }
}

void TfrmInterface::LoadDefinitionThreadBody()
{
    m_definitionReady = false;
    LoadDeviceDefinition(QString());
    m_definitionReady = true;
}
