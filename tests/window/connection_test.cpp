#include "windowfixture.h"

#include "params/definition.h"
#include "sim/simcontrol.h"
#include "shell/widgets.h"

TEST_F(WindowFixture, ProgramCardWithRoadControllerConnects)
{
    UseShippedFiles();
    Plug(QStringLiteral("card-road-a"));
    ASSERT_TRUE(ConnectDevice());
    TfrmInterface& w = Window();
    EXPECT_TRUE(w.m_protocolA);
    EXPECT_EQ(w.m_escInfo.model, QByteArray("ROAD_ESC"));
    EXPECT_EQ(w.m_cardInfo.model, QByteArray("TUNECARD"));
    EXPECT_EQ(w.m_frameHeader, 0xA9);
    EXPECT_TRUE(w.Circle1->IsLit());
}
