/*
 * Tests reading the database version from version_control.xml in a folder, and formatting it as a
 * label. GetXMLDBVersion returns an empty string on success and writes the version through its
 * pointer. On any failure it returns a non-empty message and leaves the pointed-to string as it
 * was. Each case uses a fresh temporary folder.
 */
#include "upgrade/versionfile.h"

#include "support/devicedb_fixture.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

namespace {

TEST(VersionFile, ReadsDatabaseVersionUnderAnyDocumentElement)
{
    // Only the Database element's position as a direct child matters, not the document element's
    // name.
    for (const char* root : {"VersionControl", "x", "Anything_Else"}) {
        TempFolder dir;
        ASSERT_TRUE(WriteVersionXml(dir.path(), "2022-01-30", root));
        // Preset to a different value so the check below proves it was overwritten.
        QString version = "previous";
        EXPECT_EQ(GetXMLDBVersion(dir.path(), &version), "") << root;
        EXPECT_EQ(version, "2022-01-30") << root;
    }
}

TEST(VersionFile, FailureKeepsPreviousValue)
{
    const struct {
        const char* name;
        const char* content;   // nullptr: no file
    } cases[] = {
        {"missing file", nullptr},
        {"empty file", ""},
        {"no Database", "<r><Software><Version>1.0</Version></Software></r>"},
        {"no Version", "<r><Database><VersionCode>3</VersionCode></Database></r>"},
        {"Database not under the document element", "<r><a><Database><Version>2022-01-30</Version></Database></a></r>"},
        {"malformed", "<r><Database><Version>2022-01-30</Version></Database>"},
        {"damaged after the version", "<r><Database><Version>2022-01-30</Version></Database><x></r>"},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        // A null content leaves the folder with no file at all.
        if (c.content) dir.write("version_control.xml", c.content);
        QString version = "2020-01-01";
        // The failure text itself is not checked, only that there is one. The last case shows that
        // the whole document must parse, not just the part up to the version.
        EXPECT_NE(GetXMLDBVersion(dir.path(), &version), "") << c.name;
        EXPECT_EQ(version, "2020-01-01") << c.name;
    }
}

TEST(VersionFile, FirstDatabaseVersionWins)
{
    TempFolder dir;
    // The Software Version and the VersionCode before Database/Version must both be skipped, and
    // the second Database is ignored.
    dir.write("version_control.xml",
              "<?xml version=\"1.0\"?>\n<root>\n<Software><Version>9</Version></Software>\n"
              "<Database><VersionCode>7</VersionCode><Version>2023-05-12</Version></Database>\n"
              "<Database><Version>1999-01-01</Version></Database>\n</root>\n");
    QString version;
    EXPECT_EQ(GetXMLDBVersion(dir.path(), &version), "");
    EXPECT_EQ(version, "2023-05-12");
}

TEST(VersionFile, DatabaseVersionLabel)
{
    const struct {
        const char* version;
        bool chinese;
        const char* label;
    } cases[] = {
        {"2021-05-12", false, "Version 05-12-2021"},
        {"2022-01-30", false, "Version 01-30-2022"},
        {"2021-05-12", true, "Version 2021-05-12"},
        {"", false, "Version -"},
        {"", true, "Version "},
    };
    // English reorders YYYY-MM-DD into MM-DD-YYYY, so 2021-05-12 becomes 05-12-2021, while Chinese
    // keeps it as given. An empty version becomes a lone dash in English and nothing in Chinese,
    // after the label and a blank.
    for (const auto& c : cases)
        EXPECT_EQ(DatabaseVersionLabel("Version", c.version, c.chinese), c.label) << c.version << c.chinese;
    EXPECT_EQ(EnglishDatabaseDate("2023-05-12"), "05-12-2023");
}

} // namespace
