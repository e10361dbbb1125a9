// Reading the parameter image, writing the settings back, and restoring the
// device's factory settings.

#include "shell/mainwindow.h"

#include "devlink/family.h"

#include "shell/frmprogress.h"
#include "shell/logger.h"
#include "shell/widgets.h"

#include <QAction>
#include <QPushButton>

// Both GetSettings and UpdateSettings need a lit Circle1 and non-empty model and hardware texts.
// Without them they return "USB Error" before anything is sent.
bool TfrmInterface::DeviceReachable() const
{
    return Circle1->IsLit() && !m_escInfo.model.isEmpty() && !m_escInfo.hardware.isEmpty();
}

// An empty string means the image was read; any other value is the last failure seen. Up to ten
// unanswered probes are retried, and a failed send ends the loop at once. For example, no answer,
// then answer, then answer reads the parameters with i at 1.
QString TfrmInterface::GetSettings()
{
    if (!DeviceReachable()) return QStringLiteral("USB Error");
    LOGLINE(QString::fromUtf8("开始获取电调参数"));
    Circle1->SetAnimation(true);
    QString result = QStringLiteral("Error.");
    int i = 0;
    bool first = true;
    // m_hSending is tested each round, so clearing it elsewhere (ResetConnectionState does, unless
    // an upgrade runs) ends the loop.
    while (i <= 9 && m_hSending) {
        PumpMessages();
        LOGLINE(QString::fromUtf8("发送连接请求3"));
        if (!SendCommand(0)) {
            result = QStringLiteral("Connect Fail.");
            break;
        }
        if (AwaitAck(1, 50) != 0) {
            result = QStringLiteral("Return Fail.");
            ++i;
            Delay(50);
            continue;
        }
        if (first) {
            // The first answer only wakes the device; a second probe follows.
            first = false;
            continue;
        }
        // The whole m_paramImage is filled, not only its settings part.
        result = GetParameter(9, m_paramImage.data(), static_cast<int>(m_paramImage.size()))
                     ? QString()
                     : QStringLiteral("Get Settings Fail.");
        break;
    }
    LOGLINE(QString::fromUtf8("获取电调参数结束"));
    Circle1->SetAnimation(false);
    return result;
}

// A refusal from FillComponentToParameter is kept in m_writeRefusal for the caller to show. When
// advanced curves are on, the curve points go out before any probe, and their failure ends the
// write.
QString TfrmInterface::UpdateSettings()
{
    if (!DeviceReachable()) return QStringLiteral("USB Error");
    QString result = QStringLiteral("Error.");
    const QString refused = FillComponentToParameter();
    if (!refused.isEmpty()) {
        m_writeRefusal = refused;
        return QStringLiteral("Update Settings Fail.");
    }
    if (m_advancedCurves && !WriteSettingsB(38, m_curvePoints.data(), 300, 256))
        return QStringLiteral("Update Settings Fail.");

    int i = 0;
    // Unlike GetSettings, this loop also needs m_connected.
    while (i <= 9 && m_connected && m_hSending) {
        PumpMessages();
        LOGLINE(QString::fromUtf8("发送连接请求4"));
        if (!SendCommand(0)) {
            result = QStringLiteral("Connect Fail");
            break;
        }
        if (AwaitAck(1, 50) != 0) {
            result = QStringLiteral("Return Fail");
            ++i;
            Delay(50);
            continue;
        }
        // Only the settings slice of the image, m_settingsLength bytes from m_settingsStart, is
        // written, by protocol A or B as m_protocolA says.
        OpenProgressWindow(m_layout.m_settingsLength);
        const uint8_t* block = m_paramImage.data() + m_layout.m_settingsStart;
        const int ok = m_protocolA ? WriteBlocksA(8, block, 500, m_layout.m_settingsLength)
                                   : WriteSettingsB(6, block, 300, m_layout.m_settingsLength);
        result = ok ? QString() : QStringLiteral("Update Settings Fail.");
        FreeProgressWindow();
        break;
    }
    return result;
}

// The Write conversation makes the input hold refuse input while it runs. m_hSending and the
// disabled window cover the same span, and the button comes back only if Circle1 is still lit.
void TfrmInterface::btnUpdateClick()
{
    if (!ControlEnabled(btnUpdate, QStringLiteral("Write ESC"))) return;
    if (IsDemoMode() || m_hSending || !m_connected) return;
    // An aero unit whose image could not be read has nothing to write back.
    if (IsAeroUnitModel(m_escInfo.model) && !m_paramsRead) return;
    const Conversation write(*this, ConversationKind::Write, QStringLiteral("the settings are written"));
    m_hSending = true;
    SetMainWindowEnabled(false);
    // It is cleared first, so a refusal from an earlier write is not shown with this one.
    m_writeRefusal.clear();
    const QString result = UpdateSettings();
    QString text = result.isEmpty() ? LangText(QStringLiteral("setting_succ"), QStringLiteral("setting_succ"))
                                    : LangText(QStringLiteral("setting_fail"), QStringLiteral("setting_fail"));
    // A write refused before anything went out says why.
    if (!m_writeRefusal.isEmpty()) text += u'\n' + m_writeRefusal;
    ShowMessageText(text, 1);
    m_hSending = false;
    if (Circle1->IsLit()) btnUpdate->setEnabled(true);
    SetMainWindowEnabled(true);
}

// Factory reset runs in two stages. Command 0 is retried until acknowledged, at most ten failed
// tries. Then i restarts at 0 and command 10 gets up to ten failed tries of its own.
void TfrmInterface::btnDefaultClick()
{
    if (!ControlEnabled(btnDefault, QStringLiteral("Default"))) return;
    if (IsDemoMode() || m_hSending || !m_connected) return;
    const Conversation reset(*this, ConversationKind::Write, QStringLiteral("the factory settings are restored"));
    m_hSending = true;
    SetMainWindowEnabled(false);
    // Starts as a failure: only the device's acknowledgement makes it a success.
    QString result = QStringLiteral("Error.");
    int i = 0;
    for (;;) {
        PumpMessages();
        // Running out of probe retries, or losing the connection, also marks the device
        // disconnected. The result stays as the last failure.
        if (i > 9 || !m_connected) {
            m_connected = false;
            break;
        }
        if (!Circle1->IsLit()) {
            result = QStringLiteral("USB Error");
            break;
        }
        LOGLINE(QString::fromUtf8("发送连接请求10"));
        if (!SendCommand(0)) {
            result = QStringLiteral("Connect Fail.");
            break;
        }
        if (AwaitAck(1, 50) != 0) {
            result = QStringLiteral("Return Fail.");
            ++i;
            continue;
        }
        i = 0;
        while (i < 10 && m_connected) {
            PumpMessages();
            AwaitAck(2, 150);
            if (!SendCommand(10)) {
                result = QStringLiteral("SendCommand Fail.");
                break;
            }
            if (AwaitAck(2, 150) != 0) {
                result = QStringLiteral("Return Fail.");
                ++i;
                continue;
            }
            // Only here does result become empty, the one success path.
            m_userClicked = false;
            result.clear();
            break;
        }
        // Whatever the inner stage ended with, the device counts as disconnected afterwards.
        m_connected = false;
        break;
    }
    ShowMessageText(result.isEmpty() ? LangText(QStringLiteral("default_succ"), QStringLiteral("default_succ"))
                                     : LangText(QStringLiteral("default_fail"), QStringLiteral("default_fail")),
                    1);
    m_hSending = false;
    if (Circle1->IsLit()) btnDefault->setEnabled(true);
    SetMainWindowEnabled(true);
}
