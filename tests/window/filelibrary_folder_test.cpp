// The Lcd folder holds the library and nothing else: what the transfer
// sends from a folder with entries that are not the library's own, and a
// config.ini that is no regular file or is larger than a library file may be.

#include "filelibraryfixture.h"

#include "devlink/frames.h"
#include "shell/widgets.h"
#include "sim/simcontrol.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <sys/stat.h>

namespace {

// Text of a file kept outside the Lcd folder; the tests search every host report for its password
// line to show that no refused entry leaks its contents to the card.
const QByteArray kSecret = "[secret]\r\npassword=not-for-the-card\r\n";

// Makes a named pipe with owner read and write rights and returns true only when mkfifo succeeds.
// Reading such a pipe blocks until some writer opens it, so any transfer that opened one would
// hang.
bool MakeFifo(const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }

class LcdFolder : public FileLibraryPage {
protected:
    // config.ini and road.ini, and a file outside the folder.
    void WriteGoodLibrary()
    {
        // The good library is config.ini plus road.ini, so every case below expects one record
        // start for each of config and road.
        WriteLibrary(kConfig, {{"road", LibraryText(80, 'r')}});
        // Keeps the path of the outside file as the target for links that must be refused.
        outside = WriteSideFile(QStringLiteral("private/secret.txt"), kSecret);
    }
    QString Lcd(const QString& name) const { return SideFolder() + QStringLiteral("Lcd/") + name; }

    // Every host report, to look for bytes that must not leave the program.
    QByteArray Wire() const
    {
        // Payloads are joined before searching, so a secret split across two reports is still
        // found.
        QByteArray all;
        for (const QByteArray& p : HostPayloads()) all += p;
        return all;
    }

    QString outside;
};

TEST_F(LcdFolder, OnlyTheLibrarysOwnFilesAreSentAndWhatWasLeftOutIsSaid)
{
    // One name byte over MaxLibraryNameBytes before the extension is even counted.
    const QString longName = QString(MaxLibraryNameBytes + 1, 'n') + QStringLiteral(".ini");
    struct Case {
        const char* what;
        std::function<void()> damage;
        QStringList said;
    };
    const Case cases[] = {
        {"a link leading outside", [this] { QFile::link(outside, Lcd("leak.ini")); },
         {"Not sent: leak.ini is a link that leads outside the Lcd folder."}},
        {"a FIFO named *.ini", [this] { ASSERT_TRUE(MakeFifo(Lcd("pipe.ini"))); },
         {"Not sent: pipe.ini is not a regular file."}},
        {"a folder named *.ini", [this] { QDir().mkpath(Lcd("sub.ini")); },
         {"Not sent: sub.ini is not a regular file."}},
        {"a hidden .ini", [this] { WriteSideFile("Lcd/.ini", "[x]\r\n"); },
         {"Not sent: the card cannot hold the name of .ini."}},
        {"a name longer than the query holds", [this, longName] { WriteSideFile("Lcd/" + longName, "[x]\r\n"); },
         {"Not sent: the card cannot hold the name of " + longName + "."}},
        {"all of them",
         [this] {
             QFile::link(outside, Lcd("leak.ini"));
             ASSERT_TRUE(MakeFifo(Lcd("pipe.ini")));
             WriteSideFile("Lcd/.ini", "[x]\r\n");
         },
         {"Not sent: the card cannot hold the name of .ini.",
          "Not sent: leak.ini is a link that leads outside the Lcd folder.",
          "Not sent: pipe.ini is not a regular file."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Reset();
        window.reset();
        WriteGoodLibrary();
        c.damage();
        Connect();
        // Empties the card after connecting, so the two card files counted below are only what
        // this click sent.
        sim::ClearCardFiles();
        ClickUpdate();

        // The success line comes first, then each refusal in the order the case lists it, one per
        // line.
        const QString expected = (QStringList{QStringLiteral("Upgrade successful.")} + c.said).join('\n');
        EXPECT_TRUE(Boxes().contains(expected)) << Boxes().join('|').toStdString();
        EXPECT_EQ(sim::CardLibraryVersion(), "2.0");
        EXPECT_EQ((RecordStarts()), (std::map<QByteArray, int>{{"config", 1}, {"road", 1}}));
        EXPECT_EQ(sim::CardFiles().size(), 2u);
        EXPECT_TRUE(CardHoldsTheLibrary());
        EXPECT_FALSE(Wire().contains("not-for-the-card"));
        // Refused entries add no queries: the count stays at two, one for each file that was sent.
        EXPECT_EQ(CountQueries(), 2);
        EXPECT_TRUE(window->isEnabled());
    }
}

// Entries are checked again when the button is clicked, not only when the folder is first listed.
TEST_F(LcdFolder, AListedFileChangedBeforeTheClickIsLeftOutNeverWaitedOn)
{
    WriteGoodLibrary();
    WriteSideFile(QStringLiteral("Lcd/marine.ini"), LibraryText(40, 'm'));
    Connect();
    sim::ClearCardFiles();
    // Between the listing and the click: one file becomes a FIFO, one a link leading outside.
    QFile::remove(Lcd("marine.ini"));
    // mkfifo fails on a path that already exists, so the regular file is removed first.
    ASSERT_TRUE(MakeFifo(Lcd("marine.ini")));
    QFile::remove(Lcd("road.ini"));
    QFile::link(outside, Lcd("road.ini"));
    ClickUpdate();

    EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade successful.\n"
                                                "Not sent: marine.ini is not a regular file.\n"
                                                "Not sent: road.ini is a link that leads outside the Lcd folder.")))
        << Boxes().join('|').toStdString();
    // Both files were replaced, so config is the only record that starts.
    EXPECT_EQ((RecordStarts()), (std::map<QByteArray, int>{{"config", 1}}));
    EXPECT_FALSE(Wire().contains("not-for-the-card"));
}

TEST_F(LcdFolder, ConfigIniThatIsNoLibraryFileIsNeverWaitedOnAndOffersNothing)
{
    struct Case {
        const char* what;
        std::function<void()> make;
        QString refusal;
    };
    const Case cases[] = {
        {"larger than a library file may be",
         [this] { WriteSideFile("Lcd/config.ini", kConfig + QByteArray(MaxLibraryFileSize, ';')); },
         "File too large: config.ini"},
        {"40 MiB",
         [this] { WriteSideFile("Lcd/config.ini", kConfig); QFile(Lcd("config.ini")).resize(40 << 20); },
         "File too large: config.ini"},
        {"a FIFO",
         [this] { QFile::remove(Lcd("config.ini")); ASSERT_TRUE(MakeFifo(Lcd("config.ini"))); },
         "Not a regular file: config.ini"},
        {"a link leading outside",
         [this] {
             WriteSideFile("private/other.ini", kConfig);
             // QFile::link does not replace an existing entry, so config.ini is removed first.
             QFile::remove(Lcd("config.ini"));
             QFile::link(SideFolder() + "private/other.ini", Lcd("config.ini"));
         },
         "Link leading outside the Lcd folder: config.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // At start-up: no available version, so nothing is offered.
        sim::Reset();
        window.reset();
        WriteGoodLibrary();
        c.make();
        // First phase: the damage is in place before the window connects through the menu, so no
        // version may be read or offered.
        Plug(QStringLiteral("card-library"));
        Activate();
        window->LCDProgramCard1->trigger();
        ASSERT_TRUE(TickUntil([this] { return window->m_connected; }));
        EXPECT_TRUE(window->mAvailableVersion->text().isEmpty());
        EXPECT_FALSE(window->btnUpdateFile->isEnabled());

        // Damaged after start-up: the click reads it first and sends nothing.
        sim::Reset();
        window.reset();
        WriteGoodLibrary();
        Connect();
        c.make();
        // Takes a snapshot only of a regular file under 1 MiB: reading a FIFO would block, and an
        // empty snapshot skips the comparison below.
        const QByteArray before = QFileInfo(configIni).isFile() && QFileInfo(configIni).size() < (1 << 20)
                                      ? ReadFileBytes(configIni)
                                      : QByteArray();
        ClickUpdate();
        EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade failed(") + c.refusal + ')')) << Boxes().join('|').toStdString();
        // No host report at all, so the card keeps its old library version.
        EXPECT_TRUE(HostPayloads().empty());
        EXPECT_EQ(sim::CardLibraryVersion(), "1.0");
        if (!before.isEmpty()) {
            EXPECT_EQ(ReadFileBytes(configIni), before);
        }
        EXPECT_TRUE(window->isEnabled());
        // The window must be usable again, with neither the upgrade flag nor the sending flag left
        // set.
        EXPECT_FALSE(window->m_upgrading || window->m_hSending);
    }
}

} // namespace
