// Firmware programming from the firmware page: the image is read from the
// device database, decrypted, decoded and checked before anything is sent,
// then programmed in the device's protocol with the progress window open.

#include "shell/mainwindow.h"

#include "devlink/clock.h"
#include "shell/frmprogress.h"
#include "shell/logger.h"
#include "shell/scopeexit.h"
#include "shell/utils.h"
#include "shell/widgets.h"
#include "upgrade/devicedatabase.h"
#include "upgrade/firmwarecontainer.h"
#include "upgrade/sqlitedb.h"
#include "upgrade/versionpath.h"
#include "shell/inifile.h"
#include "shell/uiservice.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

constexpr uint32_t WaitForDeviceMs = 5000;
// Attempts after the first when the program card loses the conversation.
constexpr int MaxProgramCardRetries = 3;
// The result of a masked family's upgrade when the device sent no identity.
constexpr char IdentityError[] = "Identity Error.";

} // namespace

QByteArray TfrmInterface::FirmwareNonceText() const
{
    const SharedIni ini = LangIni();
    const QString def = QString::fromLatin1(firmware::DefaultNonceText);
    return (ini ? ini->ReadString(QStringLiteral("common"), QStringLiteral("firmwareNonce"), def) : def).toLocal8Bit();
}

void TfrmInterface::AwaitDeviceAnswer()
{
    const uint32_t start = TickCount();
    // A device closed under the wait (pulled, or the window closing) never answers.
    while (static_cast<uint32_t>(TickCount() - start) < WaitForDeviceMs && IsDeviceOpen()) {
        PumpMessages();
        LOGLINE(QString::fromUtf8("发送连接请求13"));
        const bool sent = SendCommand(CmdConnect) != 0;
        if (sent && AwaitAckFast(CmdConnectReply) == 0) return;
        if (!sent) Delay(50);
    }
}

bool TfrmInterface::MaskWithoutIdentity() const
{
    if (!firmware::IsMaskedFamily(m_escInfo.model, m_escInfo.hardware)) return false;
    const firmware::IdMask mask = firmware::MakeIdMask(m_idbuf);
    return std::all_of(mask.begin(), mask.end(), [](uint8_t b) { return b == 0; });
}

QString TfrmInterface::ProgramFirmware(const QString& version, const QString& channelCaption)
{
    m_upgrading = true;
    m_leftInBootloader = false;
    firmware::DecodedImage image;
    bool databaseOpened = false;
    // However it ends: no decrypted byte stays behind, the progress window
    // closes and the flag is cleared.
    struct Ending {
        TfrmInterface* w;
        firmware::DecodedImage& image;
        bool& databaseOpened;
        ~Ending()
        {
            image.Wipe();
            w->m_upgrading = false;
            w->FreeProgressWindow();
            if (databaseOpened) LOGLINE(QString::fromUtf8("关闭数据库"));
        }
    };
    SqliteDatabase db;
    SqliteStatement statement;
    const Ending ending{this, image, databaseOpened};

    if (!Circle1->IsLit() || m_escInfo.model.isEmpty() || m_escInfo.hardware.isEmpty())
        return QStringLiteral("USB Error");
    // A masked family's image is made for its identity: without one it would
    // go out unmasked, so it does not go out at all.
    if (MaskWithoutIdentity()) return QString::fromLatin1(IdentityError);

    AwaitDeviceAnswer();
    // Every attempt, a retry too, programs only the controller its version
    // was judged for, as the information read right before it says.
    const std::optional<EscInfo> judged = m_judgedDevice;
    if (!GetInformation(0).isEmpty()) return QStringLiteral("ESC Error.");
    if (MaskWithoutIdentity()) return QString::fromLatin1(IdentityError);
    if (!judged) {
        LOGLINE(QStringLiteral("No version was judged for the controller: nothing is programmed"));
        return QStringLiteral("ESC Error.");
    }
    if (judged->model != m_escInfo.model || judged->hardware != m_escInfo.hardware ||
        judged->firmware != m_escInfo.firmware) {
        LOGLINE(QStringLiteral("The controller read before programming is not the one its version was chosen for: ") +
                QString::fromLatin1(judged->model + '/' + judged->firmware) + QStringLiteral(" then ") +
                QString::fromLatin1(m_escInfo.model + '/' + m_escInfo.firmware));
        return QStringLiteral("ESC Error.");
    }

    PumpMessages();
    QString error;
    if (!db.OpenReadOnly(m_databasePath, &error)) return QStringLiteral("Open Database Fail.");
    databaseOpened = true;
    if (!statement.Prepare(db, devicedb::FirmwareImageSql, &error)) return QStringLiteral("SQL parse Error.");
    statement.BindText(1, m_escInfo.hardware, &error);
    statement.BindText(2, m_escInfo.model, &error);
    statement.BindText(3, version.toUtf8(), &error);
    switch (statement.Step(&error)) {
    case SqliteStatement::StepResult::Row: break;
    case SqliteStatement::StepResult::Done: return QStringLiteral("Program not found.");
    case SqliteStatement::StepResult::Error: return QStringLiteral("Execute Query Fail.");
    }
    const QByteArray rowVersion = statement.ColumnText(0);
    // A blob no container can be is refused before it is read into memory.
    if (statement.ColumnBytes(1) > firmware::MaxContainerSize) return QString::fromLatin1(firmware::FileError);
    const QByteArray blob = statement.ColumnBlob(1);

    m_statusKey = "upgrade_drive";
    QString line = LangText(QStringLiteral("upgrade_drive"), QStringLiteral("upgrade_drive")) +
                   QStringLiteral("(Version ") + WithoutHiddenBetaMark(QString::fromUtf8(rowVersion)) +
                   QStringLiteral(")...");
    if (channelCaption != QLatin1String("0")) line = channelCaption + QStringLiteral(": ") + line;
    ShowMessageText(line, 0);

    const bool masked = firmware::IsMaskedFamily(m_escInfo.model, m_escInfo.hardware);
    const firmware::IdMask mask = firmware::MakeIdMask(m_idbuf);
    image = firmware::DecodeContainer(blob, rowVersion, FirmwareNonceText(), masked ? &mask : nullptr,
                                      [this] { PumpMessages(); });
    if (!image.error.isEmpty()) return image.error;
    // Nothing goes out that the protocol cannot carry whole.
    const QString fits = firmware::CheckImageFitsProtocol(m_protocolA, m_protocolA && IsDoubleHardware(),
                                                          image.driver.size(), image.firmware.size());
    if (!fits.isEmpty()) return fits;

    OpenProgressWindow(static_cast<int>(image.driver.size() + image.firmware.size()));
    return ProgramImage(image.driver, image.firmware);
}

void TfrmInterface::btnUpgradeClick()
{
    if (!ControlEnabled(btnUpgrade, QStringLiteral("Firmware Upgrade"))) return;
    const Conversation upgrade(*this, ConversationKind::Upgrade, QStringLiteral("the firmware is upgraded"));
    SetMainWindowEnabled(false);
    const bool done = UpgradeFirmwareWithRules();
    LOGLINE(done ? QString::fromUtf8("更新固件完成") : QString::fromUtf8("更新固件失败"));
    SetMainWindowEnabled(true);
}

QString TfrmInterface::ChooseUpgradeVersion(QComboBox* list, const QString& refusalPrefix)
{
    const QString firmware = QString::fromLocal8Bit(m_escInfo.firmware);
    const QString target = versionpath::TargetFromListText(list->currentText(), m_betaVersions);
    const QString section =
        VersionSectionName(QString::fromLocal8Bit(m_escInfo.model), QString::fromLocal8Bit(m_escInfo.hardware));
    const IniFile ini = IniFile::Load(CompanionIniPath(m_databasePath));

    const QString note = ini.ReadString(section, LangKey(target + QStringLiteral("_readme")), QString());
    if (!note.isEmpty() && Ui().Question(this, note, QStringLiteral("Infomation")) != UiService::Answer::Yes)
        return QString();

    const versionpath::Decision path = versionpath::Decide(ini, section, firmware, target);
    m_judgedDevice = m_escInfo;
    switch (path.action) {
    case versionpath::Action::Program:
        return path.version;
    case versionpath::Action::AskInterim:
        return Ui().Question(this, path.text, QStringLiteral("Infomation")) == UiService::Answer::Yes ? path.version
                                                                                                       : QString();
    case versionpath::Action::Refuse:
        ShowMessageText(refusalPrefix + path.text, 2);
        return QString();
    }
    return QString();
}

QString TfrmInterface::RunProgramFirmware(const QString& version, const QString& channelCaption)
{
    try {
        return ProgramFirmware(version, channelCaption);
    } catch (const std::exception& e) {
        LOGLINE(QString::fromUtf8(e.what()));
    } catch (...) {
    }
    return QStringLiteral("fail");
}

QString TfrmInterface::UpgradeResultText(const QString& result) const
{
    if (!result.isEmpty()) {
        QString text = LangText(QStringLiteral("upgrade_fail"), QStringLiteral("upgrade_fail")) + QLatin1Char('(') +
                       result + QLatin1Char(')');
        // The probes cannot reach a controller left in its bootloader: say how
        // to get it back.
        if (m_leftInBootloader)
            text += QLatin1Char(' ') + LangText(QStringLiteral("upgrade_bootloader"), QStringLiteral("upgrade_bootloader"));
        return text;
    }
    QString text = LangText(QStringLiteral("upgrade_succ"), QStringLiteral("upgrade_succ"));
    if (NeedsPowerCycle()) text += QStringLiteral(" Please power on again before reconnecting");
    return text;
}

bool TfrmInterface::AwaitProgramCard()
{
    const uint32_t start = TickCount();
    while (static_cast<uint32_t>(TickCount() - start) < WaitForDeviceMs) {
        PumpMessages();
        Delay(100);
        // The card's adapter closed under the wait: there is nothing to try again on.
        if (!IsDeviceOpen()) return false;
        if (DevListBox->count() == 0) return true;
        LOGLINE(QString::fromUtf8("发送连接请求14"));
        if (SendCommand(CmdConnect) != 0) return true;
    }
    return false;
}

bool TfrmInterface::UpgradeFirmwareWithRules()
{
    if (m_upgradeIndex > 0) cbFirmware->setCurrentIndex(m_upgradeIndex - 1);
    if (Demo1->isChecked() || (m_hSending && m_upgradeIndex < 1) || !m_connected || !btnUpgrade->isEnabledTo(centralWidget()))
        return false;
    m_hSending = true;
    cbFirmware->setFocus();
    m_upgradeIndex = cbFirmware->currentIndex() + 1;

    // The judgement holds for this upgrade's attempts, and no longer.
    const ScopeExit forgetJudgement([this] { m_judgedDevice.reset(); });
    const QString version = ChooseUpgradeVersion(cbFirmware);
    bool done = false;
    if (version.isEmpty()) {
        // Refused or declined: nothing was sent and nothing stays pending, so
        // the polling goes on and the next click takes the entry then selected.
        m_hSending = false;
        m_upgradeIndex = 0;
        m_readAttempts = 0;
    } else {
        // The program card drops off the bus now and then while it relays the
        // image; a conversation failure is tried again a few times once the
        // card answers, anything else ends the upgrade at once.
        const bool programCard = LCDProgramCard1->isChecked();
        QString result;
        QString first;
        for (int retries = 0;; ++retries) {
            result = RunProgramFirmware(version, QStringLiteral("0"));
            if (retries == 0) first = result;
            if (result.isEmpty() || !programCard || retries >= MaxProgramCardRetries ||
                !versionpath::IsTransportFailure(result) || !AwaitProgramCard())
                break;
        }
        // A failed retry keeps the reason the first attempt failed for.
        if (!result.isEmpty() && result != first) result = first + QStringLiteral("; retry: ") + result;
        done = result.isEmpty();
        m_statusKey = done ? "upgrade_succ" : "upgrade_fail";
        ShowMessageText(UpgradeResultText(result), 2);
        EndUpgradeConversation();
        return done;
    }
    if (Circle1->IsLit()) btnUpgrade->setEnabled(cbFirmware->count() > 0);
    return done;
}

void TfrmInterface::EndUpgradeConversation()
{
    // The next tick identifies the device afresh.
    m_hSending = false;
    m_connected = false;
    m_upgradeIndex = 0;
    m_readAttempts = 0;
    if (Circle1->IsLit()) btnUpgrade->setEnabled(cbFirmware->count() > 0);
}

bool TfrmInterface::NeedsPowerCycle() const
{
    const SharedIni ini = LangIni();
    if (!ini) return false;
    const QString list = ini->ReadString(QStringLiteral("Common"), QStringLiteral("newHv"), QString());
    if (list.isEmpty()) return false;
    try {
        return ExpandValueList(list).contains(QString::fromLocal8Bit(m_escInfo.hardware), Qt::CaseInsensitive);
    } catch (const ValueListError&) {
        return false;
    }
}
