/*
 * Helpers and fixture methods for the file-library page tests: they write the library to disk,
 * bring up the window against the simulated card, click Update File and read back what went over
 * the wire. WriteLibrary fills the Lcd folder and the library map that CardHoldsTheLibrary checks,
 * and it must come before Connect and ClickUpdate. ClickUpdate clears the wire log, the shown
 * boxes and the labels, then runs a zero-interval timer while the click runs. The timer records
 * progress labels and staged card state, and calls the test's during hook.
 */
#include "filelibraryfixture.h"

#include "devlink/clock.h"
#include "devlink/frames.h"
#include "shell/frmprogress.h"
#include "shell/logger.h"
#include "shell/widgets.h"
#include "sim/simcontrol.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

QStringList FileLibraryPage::debugLines;

namespace {

void CollectDebug(const QString& line) { FileLibraryPage::debugLines << line; }

} // namespace

QByteArray LibraryText(int size, char seed)
{
    QByteArray t;
    // Byte i is seed plus i mod 23, so LibraryText(3, 'a') is "abc" and the pattern repeats every
    // 23 bytes.
    for (int i = 0; i < size; ++i) t.append(char(seed + i % 23));
    return t;
}

bool IsRecordHead(const QByteArray& p)
{
    return p.size() >= RecordPieceSize && uint8_t(p[1]) == ProtocolBMarker && uint8_t(p[3]) == FuncFileData;
}

bool IsQuery(const QByteArray& p) { return p.size() >= 61 && uint8_t(p[1]) == ProtocolBMarker && uint8_t(p[3]) == FuncFileQuery; }

bool IsCommit(const QByteArray& p)
{
    return p.size() >= 8 && uint8_t(p[1]) == ProtocolBMarker && uint8_t(p[3]) == FuncWriteRegister &&
           uint8_t(p[4]) == 0x89 && uint8_t(p[5]) == 0x49;
}

std::map<QByteArray, int> RecordStarts()
{
    std::map<QByteArray, int> starts;
    QByteArray queried;
    for (const QByteArray& p : HostPayloads()) {
        // Each record head counts under the name of the last query before it, taken from bytes 6
        // to 60 with whitespace trimmed. Heads sent before any query count under an empty name.
        if (IsQuery(p)) queried = p.mid(6, 55).trimmed();
        if (IsRecordHead(p)) ++starts[queried];
    }
    return starts;
}

int CountQueries()
{
    int queries = 0;
    for (const QByteArray& p : HostPayloads()) queries += IsQuery(p);
    return queries;
}

FileLibraryPage::FileLibraryPage()
{
    UseShippedFiles();
    debugLines.clear();
    SetDebugOutputSink(&CollectDebug);
}

FileLibraryPage::~FileLibraryPage() { SetDebugOutputSink(nullptr); }

void FileLibraryPage::WriteLibrary(const QByteArray& config, const std::map<QString, QByteArray>& files)
{
    // The folder goes first so that files from an earlier case in the same test do not linger
    // beside the new library.
    QDir(SideFolder() + QStringLiteral("Lcd")).removeRecursively();
    configIni = WriteSideFile(QStringLiteral("Lcd/config.ini"), config);
    // config.ini itself is part of the library under the name "config", so the card must hold it
    // too.
    library = {{QByteArray("config"), config}};
    for (const auto& [name, bytes] : files) {
        WriteSideFile(QStringLiteral("Lcd/") + name + QStringLiteral(".ini"), bytes);
        library[name.toUtf8()] = bytes;
    }
}

void FileLibraryPage::Connect()
{
    Plug(QStringLiteral("card-library"));
    sim::SetCardLibraryVersion("1.0");
    Activate();
    window->LCDProgramCard1->trigger();
    ASSERT_TRUE(TickUntil([this] { return window->m_connected && window->btnUpdateFile->isEnabled(); }));
}

void FileLibraryPage::ClickUpdate()
{
    Window().show();
    window->ListBoxItemClick(window->ListBoxItem[12]);
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [this] {
        if (TfrmProgress* p = window->m_progressForm) {
            const QString label = p->Label1->text();
            if (labels.isEmpty() || labels.last() != label) labels << label;
        }
        if (!sim::StagedCardLibraryVersion().isEmpty()) stagedSeen = true;
        // This flags a card whose current version has already moved off 1.0 while a staged version
        // is still pending.
        if (sim::CardLibraryVersion() != "1.0" && !sim::StagedCardLibraryVersion().isEmpty())
            committedWhileStaged = true;
        if (during) during();
    });
    watch.start();
    sim::ClearWireLog();
    ui.shown.clear();
    labels.clear();
    // Both times come from the virtual clock, so finished minus started is the simulated length of
    // the click that the tests bound.
    started = GetClock().NowMs();
    QTest::mouseClick(window->btnUpdateFile, Qt::LeftButton);
    finished = GetClock().NowMs();
    watch.stop();
}

QStringList FileLibraryPage::Boxes() const
{
    QStringList texts;
    for (const auto& s : ui.shown) texts << s.text;
    return texts;
}

bool FileLibraryPage::CardHoldsTheLibrary() const
{
    const std::map<QByteArray, QByteArray> held = sim::CardFiles();
    for (const auto& [name, bytes] : library) {
        const auto it = held.find(name);
        // A file that is missing or stored differently fails the check; extra files on the card
        // are ignored.
        if (it == held.end() || it->second != Stored(bytes)) return false;
    }
    return true;
}
