// The program card's file library page: the files of the Lcd folder are
// brought to the card, those it lacks and those config.ini forces, and the
// new library version is committed.

#include "shell/mainwindow.h"

#include "shell/frmprogress.h"
#include "shell/inifile.h"
#include "shell/logger.h"
#include "shell/programfolder.h"
#include "shell/widgets.h"
#include "upgrade/filelibrary.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <exception>
#include <vector>

namespace {

// The failure count may pass this at pass and file level.
constexpr int MaxFailures = 9;
// Records begun for one file in one transfer. Accepted pieces do not reset
// it: a card that takes the first pieces and always rejects a later one
// would otherwise be sent the file for ever.
constexpr int MaxRecordStarts = 10;
constexpr uint32_t PassPauseMs = 50;
constexpr int ConnectAnswerMs = 50;
constexpr int WriteAnswerMs = 150;

const uint8_t* Bytes(const QByteArray& a) { return reinterpret_cast<const uint8_t*>(a.constData()); }

} // namespace

void TfrmInterface::btnUpdateFileClick()
{
    // The button may be pressed while another conversation waits on the card.
    if (m_hSending || m_connecting || m_upgrading) return;
    SetMainWindowEnabled(false);
    const bool done = RunFileLibraryUpdate();
    DebugOutput(done ? QString::fromUtf8("更新文件库完成") : QString::fromUtf8("更新文件库失败"));
    SetMainWindowEnabled(true);
}

bool TfrmInterface::RunFileLibraryUpdate()
{
    m_hSending = true;
    QString result = QStringLiteral("fail");
    QString notice;
    try {
        result = TransferFileLibrary(&notice);
    } catch (const std::exception& e) {
        LOGLINE(QString::fromUtf8(e.what()));
    } catch (...) {
    }
    const bool done = result.isEmpty();
    m_statusKey = done ? "upgrade_succ" : "upgrade_fail";
    QString text = done ? LangText(QStringLiteral("upgrade_succ"), QStringLiteral("upgrade_succ"))
                        : LangText(QStringLiteral("upgrade_fail"), QStringLiteral("upgrade_fail")) + QLatin1Char('(') +
                              result + QLatin1Char(')');
    if (!notice.isEmpty()) text += QLatin1Char('\n') + notice;
    ShowMessageText(text, 2);
    // The next tick shows the card's new library version.
    EndUpgradeConversation();
    return done;
}

QString TfrmInterface::TransferFileLibrary(QString* notice)
{
    m_upgrading = true;
    struct Ending {
        TfrmInterface* w;
        ~Ending()
        {
            w->m_upgrading = false;
            w->FreeProgressWindow();
        }
    };
    const Ending ending{this};
    if (!Circle1->IsLit()) return QStringLiteral("USB Error");

    const QString configPath = ProgramFolder() + QStringLiteral("Lcd/config.ini");
    IniFile config = IniFile::Load(configPath);
    // Every file is read and checked before the first frame goes out.
    std::vector<filelibrary::LibraryFile> files;
    const QString refusal = filelibrary::ReadLibraryFiles(m_cardFiles, &files);
    if (!refusal.isEmpty()) return refusal;
    const int count = static_cast<int>(files.size());

    QString result = QStringLiteral("Error.");
    PumpMessages();
    OpenProgressWindow(count);
    const QString processText = LangText(QStringLiteral("Process"), QString::fromUtf8("处理中，请稍候..."));
    int e = 0;
    std::vector<int> recordStarts(files.size(), 0);
    bool configChanged = false;

    for (;;) {
        PumpMessages();
        Delay(PassPauseMs);
        if (e > MaxFailures || !m_connected || !m_hSending) break;
        if (!SendCommand(CmdConnect)) {
            result = QStringLiteral("Connect Error.");
            break;
        }
        if (AwaitAck(CmdConnectReply, ConnectAnswerMs) != 0) {
            result = QStringLiteral("Return Error.");
            ++e;
            continue;
        }
        result = QStringLiteral("Error.");
        if (mAvailableVersion->text().isEmpty()) {
            DebugOutput(QString::fromUtf8("可用版本为空，无法更新"));
            ++e;   // counted, so that the passes end
            continue;
        }
        const QByteArray version = mAvailableVersion->text().toLocal8Bit();
        if (WriteFileLibraryVersion(static_cast<int>(version.size()), Bytes(version)) &&
            AwaitWriteAckB(FuncWriteRegisters, 0x89, 0x41, WriteAnswerMs) != 0) {
            ++e;
            continue;
        }

        bool stopped = false;
        for (int k = 0; k < count && !stopped; ++k) {
            const filelibrary::LibraryFile& file = files[static_cast<size_t>(k)];
            const QString number = QString::number(k + 1);
            for (bool done = false; !done;) {
                PumpMessages();
                if (e > MaxFailures || !m_connected || !m_hSending) {
                    m_connected = false;
                    stopped = true;
                    break;
                }
                if (!QueryCardFile(static_cast<int>(file.nameBytes.size()), Bytes(file.nameBytes))) {
                    ++e;   // counted, so that a card that takes nothing ends the transfer
                    continue;
                }
                const int answer = AwaitFileQueryReply();
                if (answer != 10 && answer != 11) {
                    ++e;
                    continue;
                }
                const bool forced = answer == 10 && filelibrary::IsForced(config, file.name);
                if (answer == 11) {
                    DebugOutput(QString::fromUtf8("文件不存在，第") + number + QString::fromUtf8("个文件，文件名：") + file.name);
                } else if (forced) {
                    DebugOutput(QString::fromUtf8("文件已存在，强制覆盖，第") + number + QString::fromUtf8("个文件，文件名：") +
                                file.name);
                } else {
                    // The card has it and nothing asks for it again: done,
                    // whatever failed before.
                    DebugOutput(QString::fromUtf8("文件已存在，第") + number + QString::fromUtf8("个文件，文件名：") + file.name);
                    done = true;
                    break;
                }
                if (++recordStarts[static_cast<size_t>(k)] > MaxRecordStarts) {
                    DebugOutput(QStringLiteral("File not taken by the card: ") + file.name);
                    m_connected = false;
                    stopped = true;
                    break;
                }
                switch (SendFileRecord(FileRecord(m_deviceAddress, file.bytes), e)) {
                case RecordOutcome::Sent:
                    // Only a file the card took loses its forcing section.
                    if (forced) configChanged = config.EraseSection(file.name) || configChanged;
                    done = true;
                    break;
                case RecordOutcome::Abandoned:
                    break;   // asked about again
                case RecordOutcome::Stopped:
                    stopped = true;
                    break;
                }
                if (stopped) break;
            }
            if (stopped) break;
            if (TfrmProgress* progress = m_progressForm; progress && k <= progress->ProgressBar1->maximum()) {
                progress->SetText(processText + QStringLiteral("    ") + number + QLatin1Char('/') + QString::number(count));
                progress->ProgressBar1->setValue(k);
                progress->repaint();
            }
        }
        if (stopped) {
            result = QStringLiteral("Error.");
            break;
        }

        if (!SendCommand(CmdCommitFileLibrary)) {
            result = QStringLiteral("Error.");
            break;
        }
        if (AwaitWriteAckB(FuncWriteRegister, 0x89, 0x49, WriteAnswerMs) != 0) {
            result = QStringLiteral("Error.");
            ++e;
            continue;
        }
        result.clear();
        mCurrentVersion->setText(config.ReadString(QLatin1String(filelibrary::CommonSection), QStringLiteral("version"), QString()));
        m_connected = false;
        m_cardInfo.model.clear();
        // The erased sections are kept only once the card holds the new library.
        QString error;
        if (configChanged && !config.SaveToFile(configPath, &error)) {
            LOGLINE(QStringLiteral("Cannot save ") + configPath + QStringLiteral(": ") + error);
            if (notice) *notice = QStringLiteral("Lcd/config.ini could not be saved: ") + error;
        }
        break;
    }
    return result;
}
