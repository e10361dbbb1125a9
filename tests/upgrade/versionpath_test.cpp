/*
 * Tests versionpath::Decide, which reads batches of versions from an INI section and chooses among
 * programming the target directly, asking for an interim version and refusing. The rules are built
 * by VersionControlFixture, serialized with ToBytes and read back through IniFile::FromBytes, so
 * Decide sees them the same way it would see a real file. Further tests cover turning a firmware
 * list's shown text into a target version and sorting error texts into transport failures and
 * others.
 */
#include "upgrade/versionpath.h"

#include "shell/inifile.h"
#include "support/devicedb_fixture.h"

#include <gtest/gtest.h>

namespace {

using versionpath::Action;

// Decide is asked about this section; Rules adds its batches for ROAD_ESC and R_V1, and they are
// expected to be found under it.
const QString Section = QStringLiteral("ROAD_ESC R_V1");

// Batch 1 is the old line, batch 2 the new one; 1.5 sits in both, so its batch is 1.
IniFile Rules(const QString& down2, const QString& up1)
{
    VersionControlFixture f;
    // up1 goes to the first batch one argument later than down2 goes to the second; an empty
    // string gives that batch no interim of that kind.
    f.AddBatch(QStringLiteral("ROAD_ESC"), QStringLiteral("R_V1"),
               {QStringLiteral("1.0"), QStringLiteral("1.1"), QStringLiteral("1.5"), QStringLiteral("1.9BETA")}, {},
               {}, up1);
    f.AddBatch(QStringLiteral("ROAD_ESC"), QStringLiteral("R_V1"),
               {QStringLiteral("1.2"), QStringLiteral("1.5"), QStringLiteral("2.0A"), QStringLiteral("2.1")}, {},
               down2);
    return IniFile::FromBytes(f.ToBytes());
}

TEST(VersionPath, RulesTable)
{
    // Going up from batch 1 to batch 2 uses batch 1's up interim, and going down uses batch 2's
    // down interim. For example, firmware 1.2 sits in batch 2 and target 1.5 counts as batch 1, so
    // down2 = "1.3" gives AskInterim with version 1.3, and an empty down2 gives Refuse. In the
    // refusal text a trailing A is dropped from the firmware (0.9A shows as 0.9), but BETA stays.
    const struct {
        const char* name;
        const char* down2;
        const char* up1;
        const char* firmware;
        const char* target;
        Action action;
        const char* version;
        const char* text;
    } cases[] = {
        {"same batch", "1.3", "", "1.2", "2.1", Action::Program, "2.1", ""},
        {"hidden beta of the device in its batch", "", "", "2.0A", "1.2", Action::Program, "1.2", ""},
        {"down to an older batch asks for the interim", "1.3", "", "1.2", "1.5", Action::AskInterim, "1.3",
         "The current version (1.2) can not be  updated to the version (1.5) directly, do you want to update it to "
         "the interim version?"},
        {"up to a newer batch asks for up<current>", "", "1.5", "1.1", "2.1", Action::AskInterim, "1.5",
         "The current version (1.1) can not be  updated to the version (2.1) directly, do you want to update it to "
         "the interim version?"},
        {"no down interim", "", "", "1.2", "1.5", Action::Refuse, "",
         "The current version (1.2) can not be updated to the version (1.5)!"},
        {"no up interim", "1.3", "", "1.1", "2.1", Action::Refuse, "",
         "The current version (1.1) can not be updated to the version (2.1)!"},
        {"target in no batch", "1.3", "1.5", "1.2", "3.0", Action::Refuse, "",
         "The current version (1.2) can not be updated to the version (3.0)!"},
        {"device firmware in no batch, shown without its A", "1.3", "1.5", "0.9A", "1.2", Action::Refuse, "",
         "The current version (0.9) can not be updated to the version (1.2)!"},
        {"BETA keeps its last letter in the text", "", "", "1.9BETA", "2.1", Action::Refuse, "",
         "The current version (1.9BETA) can not be updated to the version (2.1)!"},
        // The firmware is matched as reported: 2.0 is not 2.0A.
        {"firmware matched exactly", "1.3", "1.5", "2.0", "1.2", Action::Refuse, "",
         "The current version (2.0) can not be updated to the version (1.2)!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt for each case because every case sets its own interims.
        const IniFile ini = Rules(QString::fromLatin1(c.down2), QString::fromLatin1(c.up1));
        const versionpath::Decision d =
            versionpath::Decide(ini, Section, QString::fromLatin1(c.firmware), QString::fromLatin1(c.target));
        EXPECT_EQ(d.action, c.action);
        EXPECT_EQ(d.version.toStdString(), c.version);
        EXPECT_EQ(d.text.toStdString(), c.text);
    }
}

TEST(VersionPath, SectionWithoutBatchRefuses)
{
    VersionControlFixture f;
    // Keys set by hand, without any batch added; Decide refuses even when firmware and target are
    // equal.
    f.Set(Section, QStringLiteral("versionnum1"), QStringLiteral("1"));
    f.Set(Section, QStringLiteral("version1_1"), QStringLiteral("1.2"));
    const IniFile ini = IniFile::FromBytes(f.ToBytes());
    const versionpath::Decision d = versionpath::Decide(ini, Section, QStringLiteral("1.2"), QStringLiteral("1.2"));
    EXPECT_EQ(d.action, Action::Refuse);
    EXPECT_EQ(d.text, QStringLiteral("The current version (1.2) can not be updated to the version (1.2)!"));
    // An empty IniFile refuses as well.
    EXPECT_EQ(versionpath::Decide(IniFile(), Section, QStringLiteral("1.2"), QStringLiteral("1.2")).action,
              Action::Refuse);
}

TEST(VersionPath, TargetFromListText)
{
    const QStringList betas = {QStringLiteral("2.0"), QStringLiteral("2.2 Beta")};
    const struct {
        const char* shown;
        const char* target;
    } cases[] = {
        {"2.0", "2.0A"},           // hidden beta gets its A back
        {"2.1", "2.1"},
        {"2.2 Beta", "2.2 Beta"},  // a visible beta is not marked again
        {"3.0 (Beta)", "3.0"},     // flag cut before its blank
        {"(Beta)", ""},
    };
    // A shown text found in the beta list that has no "Beta" in it gets an A appended. A text with
    // a flag is cut at the blank before it, so "(Beta)" alone leaves nothing.
    for (const auto& c : cases)
        EXPECT_EQ(versionpath::TargetFromListText(QString::fromLatin1(c.shown), betas).toStdString(), c.target)
            << c.shown;
}

TEST(VersionPath, OnlyDeviceConversationFailuresAreTransportFailures)
{
    // Only failures in talking to the device count; database, file and program errors, "fail" and
    // an empty text do not.
    for (const char* t : {"USB Error", "ESC Error.", "Connect Error.", "Communicate Error.", "Max Fail Error.",
                          "CRC Read Error."})
        EXPECT_TRUE(versionpath::IsTransportFailure(QString::fromLatin1(t))) << t;
    for (const char* t : {"", "Open Database Fail.", "Program not found.", "File Error.", "HtoD Error.", "fail",
                          "Program Error."})
        EXPECT_FALSE(versionpath::IsTransportFailure(QString::fromLatin1(t))) << t;
}

} // namespace
