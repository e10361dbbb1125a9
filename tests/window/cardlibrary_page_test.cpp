// The program card that keeps a file library, through the real window: it
// connects as the device when the program card is chosen, and its library
// page offers the shipped Lcd folder.

#include "windowfixture.h"

#include "shell/widgets.h"
#include "sim/simcontrol.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

TEST_F(WindowFixture, LibraryCardConnectsAndItsLibraryPageOffersTheShippedFiles)
{
    UseShippedFiles();
    Plug(QStringLiteral("card-library"));
    Activate();
    TfrmInterface& w = Window();
    w.LCDProgramCard1->trigger();
    ASSERT_TRUE(w.LCDProgramCard1->isChecked());
    ASSERT_TRUE(TickUntil([&w] { return w.m_connected; }));

    EXPECT_EQ(w.m_cardInfo.hardware, QByteArray("QX325_V1.0"));
    EXPECT_EQ(w.m_escInfo.model, QByteArray("TUNECARD"));
    // The sample database names the card: the device indicator is lit.
    EXPECT_TRUE(w.Circle1->IsLit());
    EXPECT_GE(w.ListBox1->IndexOf(w.ListBoxItem[12]), 1);
    EXPECT_EQ(w.mCurrentVersion->text(), QString::fromLatin1(sim::CardLibraryVersion()));
    EXPECT_EQ(w.mAvailableVersion->text(), QStringLiteral("2024.06.01"));
    EXPECT_NE(w.mCurrentVersion->text(), w.mAvailableVersion->text());
    QStringList names;
    for (const QString& f : w.m_cardFiles) names << QFileInfo(f).fileName();
    names.sort();
    EXPECT_EQ(names, QStringList({"aero_unit.ini", "config.ini", "marine_esc.ini", "road_esc.ini"}));
    EXPECT_TRUE(w.btnUpdateFile->isEnabled());
}
