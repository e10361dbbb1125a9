// The library files as read for the program card: which entries of the Lcd
// folder are the library's own, what is refused before anything is sent,
// config.ini read within its cap, the version as the card holds it, and
// which config.ini sections force a file.

#include "upgrade/filelibrary.h"

#include "devlink/frames.h"
#include "shell/inifile.h"
#include "support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using filelibrary::LibraryFile;
using filelibrary::SkippedEntry;
using filelibrary::SkipReason;

// Reduces each path to its bare file name and joins the names with commas, so a whole listing
// compares as one string in the order ListLibraryFiles returned it.
QString FileNames(const QStringList& paths)
{
    QStringList names;
    for (const QString& p : paths) names << QFileInfo(p).fileName();
    return names.join(',');
}

// Renders each skipped entry as name:reason-number and joins them with commas in the order given;
// an empty vector gives an empty string, which the cases use to mean that nothing was skipped.
QString Skipped(const std::vector<SkippedEntry>& skipped)
{
    QStringList s;
    for (const SkippedEntry& e : skipped) s << e.fileName + ':' + QString::number(int(e.reason));
    return s.join(',');
}

// Builds one entry in exactly the form Skipped produces, so expected and actual strings match
// character for character.
QString Skip(const QString& name, SkipReason reason) { return name + ':' + QString::number(int(reason)); }

// Only the last extension is dropped, so esc.v2.ini keeps esc.v2, and a file called just .ini has
// an empty name.
TEST(FileLibrary, NamesAreTheFileNamesUpToTheLastDot)
{
    EXPECT_EQ(filelibrary::LibraryName("/x/Lcd/config.ini"), "config");
    EXPECT_EQ(filelibrary::LibraryName("/x/Lcd/esc.v2.ini"), "esc.v2");
    EXPECT_EQ(filelibrary::LibraryName("/x/Lcd/.ini"), "");
}

// Each row: an Lcd folder holding config.ini, road.ini and one odd entry.
TEST(FileLibrary, OnlyTheLibrarysOwnFilesAreListedAndTheRestIsSaid)
{
    // make creates the odd entry at path; outside is a file beyond the Lcd folder that a link may
    // point at.
    struct Case {
        const char* what;
        QString entry;
        std::function<void(const QString& path, const QString& outside)> make;
        QString skipped;   // empty: the entry is listed
    };
    // Writes one byte so the entry is a non-empty regular file.
    const auto file = [](const QString& path, const QString&) { QFile f(path); f.open(QIODevice::WriteOnly); f.write("x"); };
    // MaxLibraryNameBytes one-byte characters is the longest name still listed; one more n pushes
    // it over the cap.
    const QString longest = QString(MaxLibraryNameBytes, 'n');
    // Links are judged by where they resolve: one to road.ini, or one that climbs out and back
    // into Lcd, is listed under its own name. A dangling link counts as NotRegular, not
    // OutsideFolder, even though its target lies outside. Nineteen three-byte characters make 57
    // bytes and are refused, so the name cap counts UTF-8 bytes, not characters. A blank just
    // before the dot is refused as well.
    const Case cases[] = {
        {"a link to a library file", "alias.ini", [](const QString& p, const QString&) { QFile::link(QFileInfo(p).path() + "/road.ini", p); }, {}},
        {"a link leading outside", "leak.ini", [](const QString& p, const QString& out) { QFile::link(out, p); }, Skip("leak.ini", SkipReason::OutsideFolder)},
        {"a relative link leading outside", "up.ini", [](const QString& p, const QString&) { QFile::link("../etc/secret.txt", p); }, Skip("up.ini", SkipReason::OutsideFolder)},
        {"a link leading out and back in", "back.ini", [](const QString& p, const QString&) { QFile::link("../Lcd/road.ini", p); }, {}},
        {"a link leading nowhere", "gone.ini", [](const QString& p, const QString&) { QFile::link("/nonexistent/x.ini", p); }, Skip("gone.ini", SkipReason::NotRegular)},
        {"a FIFO", "pipe.ini", [](const QString& p, const QString&) { ::mkfifo(QFile::encodeName(p).constData(), 0600); }, Skip("pipe.ini", SkipReason::NotRegular)},
        {"a folder", "sub.ini", [](const QString& p, const QString&) { QDir().mkpath(p); }, Skip("sub.ini", SkipReason::NotRegular)},
        {"a hidden .ini: no name", ".ini", file, Skip(".ini", SkipReason::Unholdable)},
        {"the longest name", longest + ".ini", file, {}},
        {"a name one byte too long", longest + "n.ini", file, Skip(longest + "n.ini", SkipReason::Unholdable)},
        {"a name of 57 bytes in 19 characters", QString::fromUtf8("\xE5\xBA\x93").repeated(19) + ".ini", file,
         Skip(QString::fromUtf8("\xE5\xBA\x93").repeated(19) + ".ini", SkipReason::Unholdable)},
        {"a name ending in a blank", "road .ini", file, Skip("road .ini", SkipReason::Unholdable)},
    };
    // A fresh root for each case keeps entries from one case out of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder root;
        // The outside file lies at root/etc, so the relative target ../etc/secret.txt, taken from
        // inside Lcd, reaches it as well.
        const QString outside = root.write("etc/secret.txt", "not for the card");
        root.write("Lcd/config.ini", "[common]\r\nversion=1\r\n");
        root.write("Lcd/road.ini", "[road]\r\n");
        // The entry is created after config.ini and road.ini exist, so a link to road.ini has a
        // real target.
        c.make(root.file("Lcd/" + c.entry), outside);
        std::vector<SkippedEntry> skipped;
        const QStringList files = filelibrary::ListLibraryFiles(root.file("Lcd"), &skipped);
        // The listing is expected sorted by file name; the odd entry joins it only when it is not
        // skipped.
        QStringList expected = {"config.ini", "road.ini"};
        if (c.skipped.isEmpty()) expected << c.entry;
        expected.sort();
        EXPECT_EQ(FileNames(files), expected.join(','));
        EXPECT_EQ(Skipped(skipped), c.skipped);

        // Read as listed: only the library's own bytes, nothing waited on.
        std::vector<LibraryFile> read;
        std::vector<SkippedEntry> skippedAtRead;
        // An empty return means success, and every listed path yields exactly one LibraryFile; no
        // file read ever carries the outside file's text, and since the FIFO never reaches the
        // list, the read has nothing to block on.
        EXPECT_EQ(filelibrary::ReadLibraryFiles(root.file("Lcd"), files, &read, &skippedAtRead), "");
        EXPECT_EQ(read.size(), size_t(expected.size()));
        for (const LibraryFile& f : read) EXPECT_NE(f.bytes, "not for the card");
        EXPECT_TRUE(skippedAtRead.empty());
    }
    std::vector<SkippedEntry> skipped;
    // A folder that does not exist lists nothing instead of failing.
    EXPECT_TRUE(filelibrary::ListLibraryFiles("/nonexistent/Lcd", &skipped).isEmpty());
}

TEST(FileLibrary, AnEntryChangedSinceTheListingIsJudgedAgainWhenRead)
{
    TempFolder root;
    const QString outside = root.write("secret.txt", "not for the card");
    root.write("Lcd/config.ini", "[common]\r\nversion=1\r\n");
    const QString road = root.write("Lcd/road.ini", "[road]\r\n");
    const QString pipe = root.write("Lcd/pipe.ini", "[pipe]\r\n");
    std::vector<SkippedEntry> skipped;
    // All three entries are plain files at listing time; the swaps below happen between listing
    // and reading.
    const QStringList files = filelibrary::ListLibraryFiles(root.file("Lcd"), &skipped);
    ASSERT_EQ(files.size(), 3);
    // After the listing: one file becomes a link leading outside, one a FIFO.
    QFile::remove(road);
    QFile::link(outside, road);
    QFile::remove(pipe);
    // Opening a FIFO for reading waits for a writer, so the read is expected to judge this entry
    // again rather than open it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    std::vector<LibraryFile> read;
    // Entries that changed kind go to skipped with their reasons and the call still returns no
    // refusal; the skips come in listing order, pipe.ini before road.ini.
    EXPECT_EQ(filelibrary::ReadLibraryFiles(root.file("Lcd"), files, &read, &skipped), "");
    ASSERT_EQ(read.size(), 1u);
    // name holds the library name, without the .ini extension.
    EXPECT_EQ(read[0].name, "config");
    EXPECT_EQ(Skipped(skipped),
              Skip("pipe.ini", SkipReason::NotRegular) + ',' + Skip("road.ini", SkipReason::OutsideFolder));
}

TEST(FileLibrary, FilesTheCardCannotTakeAreRefusedByName)
{
    struct Case {
        const char* what;
        QString name;
        QByteArray bytes;
        QString refusal;   // empty: read
    };
    // The size cap is inclusive: MaxLibraryFileSize bytes are read and one byte more is refused;
    // an empty file is refused too.
    const Case cases[] = {
        {"largest file", "big", QByteArray(MaxLibraryFileSize, 'b'), {}},
        {"one byte too large", "huge", QByteArray(MaxLibraryFileSize + 1, 'b'), "File too large: huge.ini"},
        {"empty", "void", {}, "Empty file: void.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        // A good file comes first to show that one refusal throws away everything read so far and
        // leaves files empty.
        const QString ok = folder.write("a.ini", "[common]\r\nversion=1\r\n");
        const QString path = folder.write(c.name + ".ini", c.bytes);
        std::vector<LibraryFile> files;
        std::vector<SkippedEntry> skipped;
        // Refusals come back as text naming the file with its extension and are never recorded as
        // skips.
        EXPECT_EQ(filelibrary::ReadLibraryFiles(folder.path(), {ok, path}, &files, &skipped), c.refusal);
        EXPECT_TRUE(skipped.empty());
        if (c.refusal.isEmpty()) {
            ASSERT_EQ(files.size(), 2u);
            EXPECT_EQ(files[1].bytes, c.bytes);
            // nameBytes is the UTF-8 form of the library name, without the extension.
            EXPECT_EQ(files[1].nameBytes, c.name.toUtf8());
        } else {
            EXPECT_TRUE(files.empty());
        }
    }
    std::vector<LibraryFile> files;
    std::vector<SkippedEntry> skipped;
    // A path that cannot be opened is a refusal, not a skip.
    EXPECT_EQ(filelibrary::ReadLibraryFiles("/nonexistent", {"/nonexistent/gone.ini"}, &files, &skipped),
              "Cannot read file: gone.ini");
}

TEST(FileLibrary, ConfigIniIsReadWithinItsCapAndOnlyWhenItIsTheFoldersOwn)
{
    struct Case {
        const char* what;
        std::function<void(const QString& path, const QString& outside)> make;
        QString refusal;   // empty: the version is read
    };
    // Padding goes after the version line, so whenever the size is allowed the version 2.5 is
    // still read from the common section.
    const QByteArray config = "[common]\r\nversion=2.5\r\n";
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    };
    // config.ini shares the library file cap exactly, a 40 MiB file made by resizing is refused, a
    // FIFO or a link leading outside is refused by kind, a relative link to a file inside Lcd is
    // accepted whatever its extension, and a missing file is a read refusal.
    const Case cases[] = {
        {"a regular file", [&](const QString& p, const QString&) { write(p, config); }, {}},
        {"as large as a library file may be",
         [&](const QString& p, const QString&) { write(p, config + QByteArray(MaxLibraryFileSize - config.size(), ';')); }, {}},
        {"one byte larger", [&](const QString& p, const QString&) { write(p, config + QByteArray(MaxLibraryFileSize - config.size() + 1, ';')); },
         "File too large: config.ini"},
        {"40 MiB", [&](const QString& p, const QString&) { write(p, config); QFile(p).resize(40 << 20); },
         "File too large: config.ini"},
        {"a FIFO", [](const QString& p, const QString&) { ::mkfifo(QFile::encodeName(p).constData(), 0600); },
         "Not a regular file: config.ini"},
        {"a link leading outside", [](const QString& p, const QString& out) { QFile::link(out, p); },
         "Link leading outside the Lcd folder: config.ini"},
        {"a link inside", [&](const QString& p, const QString&) { write(QFileInfo(p).path() + "/real.cfg", config); QFile::link("real.cfg", p); }, {}},
        {"missing", [](const QString&, const QString&) {}, "Cannot read file: config.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder root;
        const QString outside = root.write("etc/outside.ini", config);
        QDir().mkpath(root.file("Lcd"));
        // The "missing" case creates nothing, so Lcd exists but holds no config.ini.
        c.make(root.file("Lcd/config.ini"), outside);
        QElapsedTimer timer;
        timer.start();
        // ReadConfig returns both the refusal text and the parsed ini; whenever there is a
        // refusal, AvailableVersion finds no version in that ini.
        const filelibrary::Config read = filelibrary::ReadConfig(root.file("Lcd"));
        EXPECT_EQ(read.refusal, c.refusal);
        EXPECT_EQ(filelibrary::AvailableVersion(read.ini), c.refusal.isEmpty() ? "2.5" : "");
        // The one-second bound catches a read that waits on the FIFO or reads through the 40 MiB
        // file.
        EXPECT_LT(timer.elapsed(), 1000);
    }
}

TEST(FileLibrary, TheVersionIsCutAtACharacterBoundaryAsTheCardHoldsIt)
{
    const QString e = QString::fromUtf8("\xC3\xA9");        // two bytes
    const QString ku = QString::fromUtf8("\xE5\xBA\x93");   // three bytes
    const QString note = QString::fromUtf8("\xF0\x9F\x8E\xB5");   // four bytes
    // The cut is made on UTF-8 bytes at 16 and never splits a character. "2024.06.01-rc12" plus a
    // two-byte character is 17 bytes, so that character is dropped whole, leaving 15. "v1.0." is 5
    // bytes, and two four-byte characters bring it to 13, because a third would make 17. In
    // "2024.06.01 beta x" the 16-byte cut ends in a blank, and the blank is removed too, leaving
    // 15 bytes.
    const struct {
        QString available;
        QString held;
    } cases[] = {
        {"2024.06.01", "2024.06.01"},
        {"2024.06.01-rc1.2", "2024.06.01-rc1.2"},          // 16 bytes
        {"2024.06.01-rc1.23", "2024.06.01-rc1.2"},         // 17: cut
        {"2024.06.01-rc1" + e, "2024.06.01-rc1" + e},       // 16 bytes with the last character whole
        {"2024.06.01-rc12" + e, "2024.06.01-rc12"},         // the character would be split: it goes whole
        {ku.repeated(6), ku.repeated(5)},                   // 18 bytes: five characters, 15 bytes
        {"v1.0." + note.repeated(3), "v1.0." + note.repeated(2)},
        {"2024.06.01 beta x", "2024.06.01 beta"},           // the cut leaves a blank at the end
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.available.toStdString());
        const QByteArray sent = filelibrary::CardVersionText(c.available);
        // Whatever the input, the text sent never exceeds MaxVersionBytes.
        EXPECT_LE(sent.size(), filelibrary::MaxVersionBytes);
        EXPECT_EQ(QString::fromUtf8(sent), c.held);
        // What the card reads back is what was sent.
        EXPECT_EQ(filelibrary::CardVersionText(QString::fromUtf8(sent)), sent);
        // AvailableVersion applies the same cut to the version key of the common section.
        const IniFile config = IniFile::FromBytes("[common]\r\nversion=" + c.available.toUtf8() + "\r\n");
        EXPECT_EQ(filelibrary::AvailableVersion(config), c.held);
    }
}

TEST(FileLibrary, EverySectionButCommonForcesItsFile)
{
    const IniFile config = IniFile::FromBytes("[common]\nversion=3\n[Motor]\n[servo]\nx=1\n");
    // Section names match without regard to case, and an empty [Motor] section still forces
    // "motor"; common never forces, and a name with no section, such as config, is not forced.
    EXPECT_TRUE(filelibrary::IsForced(config, "motor"));
    EXPECT_TRUE(filelibrary::IsForced(config, "servo"));
    EXPECT_FALSE(filelibrary::IsForced(config, "common"));
    EXPECT_FALSE(filelibrary::IsForced(config, "config"));
}

} // namespace
