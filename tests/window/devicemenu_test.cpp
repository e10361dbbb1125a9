// The device menu through real clicks on its items: marker pair, address,
// protocol, the page and the controls each choice sets, and what a choice
// of the family already in use leaves alone.

#include "adapterfixture.h"

#include "shell/widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

using Item = QAction* TfrmInterface::*;

class DeviceMenu : public AdapterWindow {
protected:
    // The window with no adapter: ticks find nothing to talk to, so only the
    // menu changes the link state.
    void StartWithoutDevice()
    {
        Window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        Activate();
    }
};

TEST_F(DeviceMenu, EachChoiceSetsPairAddressProtocolAndControls)
{
    StartWithoutDevice();
    TfrmInterface& w = *window;
    struct Step {
        Item item;
        uint8_t header;
        char address;
        int protocolA;   // -1: left as it was
    };
    const Step steps[] = {
        {&TfrmInterface::MotorChecker1, 0xB6, 'd', -1},
        {&TfrmInterface::LCDProgramCard1, 0xAB, 'g', 1},
        {&TfrmInterface::TRAVOBUS1, 0xA8, 'd', -1},
        {&TfrmInterface::TRAVOBUS3, 0xA8, 'd', -1},
        {&TfrmInterface::Receiver1, 0xAC, 'h', 0},
        {&TfrmInterface::TRAVOBUS4, 0xA8, 'd', -1},
        {&TfrmInterface::ESCSpeedController1, 0xA9, 'd', -1},
    };
    for (const Step& s : steps) {
        QAction* item = w.*s.item;
        SCOPED_TRACE(item->objectName().toStdString());
        const bool protocolBefore = w.m_protocolA;
        w.cbChannel[3]->setEnabled(true);
        w.cbChannel[3]->setChecked(true);
        w.Timer1->SetEnabled(false);
        w.m_familyChanged = false;
        w.m_connected = true;
        w.m_escInfo.model = "BEFORE";

        ClickMenu(w.Device1, item);

        EXPECT_TRUE(item->isChecked());
        EXPECT_EQ(w.Label1->text(), item->text());
        EXPECT_EQ(w.m_frameHeader, s.header);
        EXPECT_EQ(w.m_frameTrailer, SwapNibbles(s.header));
        EXPECT_EQ(w.m_deviceAddress, s.address);
        EXPECT_EQ(w.m_protocolA, s.protocolA < 0 ? protocolBefore : s.protocolA == 1);
        EXPECT_FALSE(w.tabLayout[1]->isHidden());
        const bool controller = item == w.ESCSpeedController1;
        EXPECT_EQ(w.GroupBox2->isVisible(), controller);
        for (QAction* a : {w.Export1, w.Import1, w.Print1}) EXPECT_EQ(a->isEnabled(), controller);
        EXPECT_TRUE(w.btnConnect->isVisible());
        EXPECT_TRUE(w.m_familyChanged);
        EXPECT_FALSE(w.m_connected);
        EXPECT_TRUE(w.m_escInfo.model.isEmpty());
        EXPECT_TRUE(w.Timer1->Enabled());
        // Only the link adapter's channel modes drop the channel boxes.
        const bool channelMode = item == w.TRAVOBUS3 || item == w.TRAVOBUS4;
        EXPECT_EQ(w.cbChannel[3]->isChecked(), !channelMode);
        EXPECT_FALSE(w.isScan);
    }
}

TEST_F(DeviceMenu, ParameterModeReadiesTheToolAndLeavesTheTimerAlone)
{
    StartWithoutDevice();
    TfrmInterface& w = *window;
    w.Timer1->SetEnabled(false);
    w.rbChannel[4]->setChecked(true);
    w.btnRead->setEnabled(false);
    w.btnWrite->setEnabled(true);
    ClickMenu(w.Device1, w.TRAVOBUS5);
    EXPECT_EQ(w.m_frameHeader, 0xA8);
    EXPECT_TRUE(w.m_familyChanged);
    EXPECT_TRUE(w.rbChannel[1]->isChecked());
    EXPECT_TRUE(w.btnRead->isEnabled());
    EXPECT_FALSE(w.btnWrite->isEnabled());
    EXPECT_FALSE(w.Timer1->Enabled());
    w.Timer1->SetEnabled(true);
    ClickMenu(w.Device1, w.TRAVOBUS5);
    EXPECT_TRUE(w.Timer1->Enabled());
}

TEST_F(DeviceMenu, ChoosingTheFamilyInUseChangesOnlyTheCheckAndTheAddress)
{
    StartWithoutDevice();
    TfrmInterface& w = *window;
    ClickMenu(w.Device1, w.ESCSpeedController1);
    ASSERT_EQ(w.m_frameHeader, 0xA9);

    // The speed controller again: the address is set, nothing else happens.
    w.m_familyChanged = false;
    w.m_connected = true;
    w.m_deviceAddress = 'g';
    w.Label1->setText(QStringLiteral("kept"));
    ClickMenu(w.Device1, w.ESCSpeedController1);
    EXPECT_TRUE(w.ESCSpeedController1->isChecked());
    EXPECT_EQ(w.m_deviceAddress, 'd');
    EXPECT_FALSE(w.m_familyChanged);
    EXPECT_TRUE(w.m_connected);
    EXPECT_EQ(w.Label1->text(), QStringLiteral("kept"));

    // The receiver twice: the second click sets its pair again and nothing more.
    ClickMenu(w.Device1, w.Receiver1);
    ASSERT_EQ(w.m_deviceAddress, 'h');
    w.m_familyChanged = false;
    w.m_connected = true;
    w.m_frameHeader = 0xA9;
    w.m_frameTrailer = 0x9A;
    w.m_protocolA = true;
    ClickMenu(w.Device1, w.Receiver1);
    EXPECT_TRUE(w.Receiver1->isChecked());
    EXPECT_EQ(w.m_frameHeader, 0xAC);
    EXPECT_EQ(w.m_frameTrailer, 0xCA);
    EXPECT_TRUE(w.m_protocolA);
    EXPECT_FALSE(w.m_familyChanged);
    EXPECT_TRUE(w.m_connected);
}

} // namespace
