// The library files as read for the program card: what is refused before
// anything is sent, and which config.ini sections force a file.

#include "upgrade/filelibrary.h"

#include "devlink/frames.h"
#include "shell/inifile.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

namespace {

using filelibrary::LibraryFile;

TEST(FileLibrary, NamesAreTheFileNamesUpToTheLastDot)
{
    EXPECT_EQ(filelibrary::LibraryName("/x/Lcd/config.ini"), "config");
    EXPECT_EQ(filelibrary::LibraryName("/x/Lcd/esc.v2.ini"), "esc.v2");
}

TEST(FileLibrary, FilesTheCardCannotTakeAreRefusedByName)
{
    const QString longest = QString(MaxLibraryNameBytes, 'n');
    // 19 characters, 57 bytes in the query.
    const QString wide = QString::fromUtf8("\xE5\xBA\x93").repeated(19);
    struct Case {
        const char* what;
        QString name;
        QByteArray bytes;
        QString refusal;   // empty: read
    };
    const Case cases[] = {
        {"largest file", "big", QByteArray(MaxLibraryFileSize, 'b'), {}},
        {"longest name", longest, "x", {}},
        {"one byte too large", "huge", QByteArray(MaxLibraryFileSize + 1, 'b'), "File too large: huge.ini"},
        {"empty", "void", {}, "Empty file: void.ini"},
        {"name one byte too long", longest + 'n', "x", "File name too long: " + longest + "n.ini"},
        {"wide name", wide, "x", "File name too long: " + wide + ".ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const QString ok = folder.write("a.ini", "[common]\r\nversion=1\r\n");
        const QString path = folder.write(c.name + ".ini", c.bytes);
        std::vector<LibraryFile> files;
        EXPECT_EQ(filelibrary::ReadLibraryFiles({ok, path}, &files), c.refusal);
        if (c.refusal.isEmpty()) {
            ASSERT_EQ(files.size(), 2u);
            EXPECT_EQ(files[1].bytes, c.bytes);
            EXPECT_EQ(files[1].nameBytes, c.name.toUtf8());
        } else {
            EXPECT_TRUE(files.empty());
        }
    }
    std::vector<LibraryFile> files;
    EXPECT_EQ(filelibrary::ReadLibraryFiles({"/nonexistent/gone.ini"}, &files), "Cannot read file: gone.ini");
}

TEST(FileLibrary, EverySectionButCommonForcesItsFile)
{
    const IniFile config = IniFile::FromBytes("[common]\nversion=3\n[Motor]\n[servo]\nx=1\n");
    EXPECT_TRUE(filelibrary::IsForced(config, "motor"));
    EXPECT_TRUE(filelibrary::IsForced(config, "servo"));
    EXPECT_FALSE(filelibrary::IsForced(config, "common"));
    EXPECT_FALSE(filelibrary::IsForced(config, "config"));
}

} // namespace
