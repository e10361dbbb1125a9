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
constexpr uint32_t CommitSettleMs = 150;

const uint8_t* Bytes(const QByteArray& a) { return reinterpret_cast<const uint8_t*>(a.constData()); }

QString LibraryFolder() { return ProgramFolder() + QStringLiteral("Lcd"); }

} // namespace

// What one transfer keeps from file to file.
struct TfrmInterface::LibraryRun {
    IniFile config;
    int e = 0;
    std::vector<int> recordStarts;
    bool configChanged = false;
};

void TfrmInterface::ReadAvailableLibraryVersion()
{
    const filelibrary::Config config = filelibrary::ReadConfig(LibraryFolder());
    if (!config.refusal.isEmpty()) LOGLINE(QStringLiteral("Lcd/config.ini not read: ") + config.refusal);
    mAvailableVersion->setText(filelibrary::AvailableVersion(config.ini));
}

void TfrmInterface::ListCardFiles()
{
    std::vector<filelibrary::SkippedEntry> skipped;
    m_cardFiles = filelibrary::ListLibraryFiles(LibraryFolder(), &skipped);
    m_cardSkipped.clear();
    for (const filelibrary::SkippedEntry& s : skipped) m_cardSkipped << SkippedFileText(s.fileName, s.reason);
}

QString TfrmInterface::SkippedFileText(const QString& fileName, filelibrary::SkipReason reason)
{
    QString key;
    QString text;
    switch (reason) {
    case filelibrary::SkipReason::OutsideFolder:
        key = QStringLiteral("lib_skipped_outside");
        text = QStringLiteral("Not sent: %1 is a link that leads outside the Lcd folder.");
        break;
    case filelibrary::SkipReason::NotRegular:
        key = QStringLiteral("lib_skipped_special");
        text = QStringLiteral("Not sent: %1 is not a regular file.");
        break;
    case filelibrary::SkipReason::Unholdable:
        key = QStringLiteral("lib_skipped_name");
        text = QStringLiteral("Not sent: the card cannot hold the name of %1.");
        break;
    }
    LOGLINE(QStringLiteral("Lcd: left out ") + fileName + QStringLiteral(" (") + key + QLatin1Char(')'));
    return LangText(key, text).arg(fileName);
}

void TfrmInterface::btnUpdateFileClick()
{
    if (!ControlEnabled(btnUpdateFile, QStringLiteral("Library upgrade"))) return;
    // The button may be pressed while another conversation waits on the card.
    if (m_hSending || m_connecting || m_upgrading) return;
    const Conversation upgrade(*this, ConversationKind::Upgrade, QStringLiteral("the card's file library is updated"));
    SetMainWindowEnabled(false);
    const bool done = RunFileLibraryUpdate();
    DebugOutput(done ? QString::fromUtf8("更新文件库完成") : QString::fromUtf8("更新文件库失败"));
    SetMainWindowEnabled(true);
}

bool TfrmInterface::RunFileLibraryUpdate()
{
    m_hSending = true;
    QString result = QStringLiteral("fail");
    QStringList notes;
    try {
        result = TransferFileLibrary(&notes);
    } catch (const std::exception& e) {
        LOGLINE(QString::fromUtf8(e.what()));
    } catch (...) {
    }
    const bool done = result.isEmpty();
    m_statusKey = done ? "upgrade_succ" : "upgrade_fail";
    QString text = done ? LangText(QStringLiteral("upgrade_succ"), QStringLiteral("upgrade_succ"))
                        : LangText(QStringLiteral("upgrade_fail"), QStringLiteral("upgrade_fail")) + QLatin1Char('(') +
                              result + QLatin1Char(')');
    for (const QString& note : notes) text += QLatin1Char('\n') + note;
    ShowMessageText(text, 2);
    if (!done) {
        // The card may have taken part of the library, even the commit whose
        // answer came too late: the page shows what the card says once it is
        // identified afresh, never what was shown before.
        m_cardInfo.model.clear();
        m_cardInfo.fileLibraryVersion.clear();
    }
    // The next tick shows the card's new library version.
    EndUpgradeConversation();
    return done;
}

QString TfrmInterface::TransferFileLibrary(QStringList* notes)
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

    // config.ini before anything else, and never more of it than a library
    // file may hold.
    const QString folder = LibraryFolder();
    LibraryRun run;
    {
        filelibrary::Config config = filelibrary::ReadConfig(folder);
        if (!config.refusal.isEmpty()) return config.refusal;
        run.config = std::move(config.ini);
    }
    // Every file is read and checked before the first frame goes out.
    std::vector<filelibrary::LibraryFile> files;
    std::vector<filelibrary::SkippedEntry> skipped;
    const QString refusal = filelibrary::ReadLibraryFiles(folder, m_cardFiles, &files, &skipped);
    *notes << m_cardSkipped;
    for (const filelibrary::SkippedEntry& s : skipped) *notes << SkippedFileText(s.fileName, s.reason);
    if (!refusal.isEmpty()) return refusal;
    const int count = static_cast<int>(files.size());
    // The version as it goes to the card: what it reads back after the commit.
    const QByteArray version = filelibrary::CardVersionText(mAvailableVersion->text());

    QString result = QStringLiteral("Error.");
    PumpMessages();
    OpenProgressWindow(count);
    const QString processText = LangText(QStringLiteral("Process"), QString::fromUtf8("处理中，请稍候..."));
    run.recordStarts.assign(files.size(), 0);
    int& e = run.e;
    // Late answers of an earlier conversation are nothing to this one.
    m_cardLedger = {};
    DropCardAnswers();
    m_cardLedger.unowed = 0;

    for (;;) {
        PumpMessages();
        Delay(PassPauseMs);
        if (e > MaxFailures || !m_connected || !m_hSending) break;
        DropCardAnswers();
        if (!SendCommand(CmdConnect)) {
            result = QStringLiteral("Connect Error.");
            break;
        }
        if (AwaitCardAnswer(CardAnswer::Connect, ConnectAnswerMs) != 0) {
            result = QStringLiteral("Return Error.");
            ++e;
            continue;
        }
        result = QStringLiteral("Error.");
        if (version.isEmpty()) {
            DebugOutput(QString::fromUtf8("可用版本为空，无法更新"));
            ++e;   // counted, so that the passes end
            continue;
        }
        DropCardAnswers();
        if (WriteFileLibraryVersion(static_cast<int>(version.size()), Bytes(version)) &&
            AwaitCardAnswer(CardAnswer::Version, WriteAnswerMs) != 0) {
            ++e;
            continue;
        }

        bool stopped = false;
        for (int k = 0; k < count && !stopped; ++k) {
            stopped = !BringFileToCard(files[static_cast<size_t>(k)], k, run);
            if (stopped) break;
            if (TfrmProgress* progress = m_progressForm; progress && k <= progress->ProgressBar1->maximum()) {
                progress->SetText(processText + QStringLiteral("    ") + QString::number(k + 1) + QLatin1Char('/') +
                                  QString::number(count));
                progress->ProgressBar1->setValue(k);
                progress->repaint();
            }
        }
        if (stopped) {
            result = QStringLiteral("Error.");
            break;
        }

        // The commit needs every answer of the pass to have been its own
        // request's: the answers still on their way come in first, and one
        // that no request was owed (a card that sent an answer twice) means
        // a file may have been taken for present, or a piece for accepted,
        // on another's answer. The files are asked about again then.
        Delay(CommitSettleMs);
        DropCardAnswers();
        if (m_cardLedger.unowed > 0) {
            LOGLINE(QStringLiteral("An answer came twice: the files are asked about again before the commit"));
            m_cardLedger.unowed = 0;
            ++e;
            continue;
        }
        if (!SendCommand(CmdCommitFileLibrary)) {
            result = QStringLiteral("Error.");
            break;
        }
        if (AwaitCardAnswer(CardAnswer::Commit, WriteAnswerMs) != 0) {
            result = QStringLiteral("Error.");
            ++e;
            continue;
        }
        result.clear();
        // What the card holds now: the text as it was sent.
        mCurrentVersion->setText(QString::fromUtf8(version));
        m_connected = false;
        m_cardInfo.model.clear();
        // The erased sections are kept only once the card holds the new library.
        QString error;
        const QString configPath = folder + QLatin1Char('/') + QLatin1String(filelibrary::ConfigFileName);
        if (run.configChanged && !run.config.SaveToFile(configPath, &error)) {
            LOGLINE(QStringLiteral("Cannot save ") + configPath + QStringLiteral(": ") + error);
            *notes << QStringLiteral("Lcd/config.ini could not be saved: ") + error;
        }
        break;
    }
    return result;
}

bool TfrmInterface::BringFileToCard(const filelibrary::LibraryFile& file, int k, LibraryRun& run)
{
    const QString number = QString::number(k + 1);
    int& e = run.e;
    // Answers to queries about earlier files may still come, and a query
    // answer does not say which file it is about. A "present" is believed
    // when no earlier query's answer is due, or once more "present" answers
    // came than there were such answers due when this file was first asked
    // about: one of them is then this file's own.
    int doubt = -1;
    for (;;) {
        PumpMessages();
        if (e > MaxFailures || !m_connected || !m_hSending) {
            m_connected = false;
            return false;
        }
        if (!SendCardQuery(file.nameBytes)) {
            ++e;   // counted, so that a card that takes nothing ends the transfer
            continue;
        }
        const int earlierDue = m_cardLedger.queries - 1;
        if (doubt < 0) doubt = earlierDue;
        const int answer = AwaitFileQueryReply();
        if (answer != 10 && answer != 11) {
            ++e;
            continue;
        }
        const bool forced = answer == 10 && filelibrary::IsForced(run.config, file.name);
        if (answer == 11) {
            DebugOutput(QString::fromUtf8("文件不存在，第") + number + QString::fromUtf8("个文件，文件名：") + file.name);
        } else if (forced) {
            DebugOutput(QString::fromUtf8("文件已存在，强制覆盖，第") + number + QString::fromUtf8("个文件，文件名：") +
                        file.name);
        } else if (earlierDue > 0 && doubt > 0) {
            --doubt;
            LOGLINE(QStringLiteral("Asked about ") + file.name +
                    QStringLiteral(" again: the answer may be a late one to an earlier query"));
            continue;
        } else {
            // The card has it and nothing asks for it again: done, whatever
            // failed before.
            DebugOutput(QString::fromUtf8("文件已存在，第") + number + QString::fromUtf8("个文件，文件名：") + file.name);
            return true;
        }
        if (++run.recordStarts[static_cast<size_t>(k)] > MaxRecordStarts) {
            DebugOutput(QStringLiteral("File not taken by the card: ") + file.name);
            m_connected = false;
            return false;
        }
        switch (SendFileRecord(FileRecord(m_deviceAddress, file.bytes), e)) {
        case RecordOutcome::Sent:
            // Only a file the card took loses its forcing section.
            if (forced) run.configChanged = run.config.EraseSection(file.name) || run.configChanged;
            return true;
        case RecordOutcome::Unconfirmed:   // the card is asked again; a forced file is sent again
        case RecordOutcome::Abandoned:     // asked about again
            break;
        case RecordOutcome::Stopped:
            return false;
        }
    }
}
