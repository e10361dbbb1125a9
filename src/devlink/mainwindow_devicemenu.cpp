// The device menu: what hangs on the adapter. Each choice sets the marker
// pair and the protocol-B address, drops the connection, and rebuilds the
// pages from the generic definition.

#include "shell/mainwindow.h"

#include "shell/widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

// Every device menu action goes to DeviceMenuClick with the action itself, so one handler tells
// the choices apart by pointer. Each of the five TRAVOBUS lambdas captures its own action.
void TfrmInterface::ConnectDeviceMenu()
{
    connect(ESCSpeedController1, &QAction::triggered, this, [this] { DeviceMenuClick(ESCSpeedController1); });
    connect(MotorChecker1, &QAction::triggered, this, [this] { DeviceMenuClick(MotorChecker1); });
    connect(LCDProgramCard1, &QAction::triggered, this, [this] { DeviceMenuClick(LCDProgramCard1); });
    for (QAction* a : {TRAVOBUS1, TRAVOBUS2, TRAVOBUS3, TRAVOBUS4, TRAVOBUS5})
        connect(a, &QAction::triggered, this, [this, a] { DeviceMenuClick(a); });
    connect(Receiver1, &QAction::triggered, this, [this] { DeviceMenuClick(Receiver1); });
    ConnectReceiverTool();
}

// Stopping the scan, checking the item and leaving offline mode happen on every click, before the
// choice below decides whether anything else is done.
void TfrmInterface::DeviceMenuClick(QAction* item)
{
    StopChannelScan();
    item->setChecked(true);
    EndOfflineMode();

    struct Choice {
        bool proceed;
        int listEntry;
        uint8_t header;
        char address;
    };
    // Every branch below overwrites this value.
    Choice c{true, 0, 0xA9, 'd'};
    // Re-choosing the family whose header is already in use stops at the proceed test. The address
    // is still set first, even when nothing else happens.
    if (item == ESCSpeedController1) {
        c = {m_frameHeader != 0xA9, 0, 0xA9, 'd'};
        m_deviceAddress = 'd';
    } else if (item == MotorChecker1) {
        c = {m_frameHeader != 0xB6, 1, 0xB6, 'd'};
        m_deviceAddress = 'd';
    } else if (item == LCDProgramCard1) {
        c = {m_frameHeader != 0xAB, 1, 0xAB, 'g'};
        m_deviceAddress = 'g';
    } else if (item == Receiver1) {
        // The pair is set even when nothing else happens.
        c = {m_deviceAddress != 'h', 1, 0xAC, 'h'};
        m_frameHeader = 0xAC;
        m_frameTrailer = 0xCA;
    } else {
        // TRAVOBUS1..5 always proceed, on list entry 2 with header 0xA8.
        c = {true, 2, 0xA8, 'd'};
    }
    if (!c.proceed) return;

    Label1->setText(item->text());
    ListBox1->SetItemIndex(c.listEntry);
    ListBoxItemClick(ListBoxItem[1]);
    m_frameHeader = c.header;
    // The trailer is the header with its nibbles swapped. For 0xA9, (0xA90 | 0x0A) cut to 8 bits
    // gives 0x9A, and 0xAC gives 0xCA, the same pair the receiver branch sets.
    m_frameTrailer = static_cast<uint8_t>((c.header << 4) | (c.header >> 4));
    m_deviceAddress = c.address;
    const bool speedController = item == ESCSpeedController1;
    GroupBox2->setVisible(speedController);
    m_familyChanged = true;
    // All three flags are dropped, so the window no longer counts the device as connected or busy.
    m_hSending = m_connecting = m_connected = false;
    m_escInfo.ClearDeviceTexts();
    LoadDeviceDefinition(QString());
    BuildParameterPages();
    btnConnect->show();
    // Export, import and print stay enabled only for the speed controller.
    for (QAction* a : {Export1, Import1, Print1}) a->setEnabled(speedController);

    if (item == LCDProgramCard1) m_protocolA = true;
    if (item == Receiver1) m_protocolA = false;
    if (item == TRAVOBUS2 || item == TRAVOBUS3 || item == TRAVOBUS4) ClearChannelBoxes();
    // Write stays disabled until a read succeeds on the channel. Checking channel 1 runs
    // rbChannelChange only if it was not already checked.
    if (item == TRAVOBUS5) {
        btnRead->setEnabled(true);
        btnWrite->setEnabled(false);
        rbChannel[1]->setChecked(true);
        return;   // the timer is left as it is
    }
    Timer1->SetEnabled(true);
}

// Indices run 1..8; element 0 of cbChannel is never touched here.
void TfrmInterface::ClearChannelBoxes()
{
    for (size_t i = 1; i <= 8; ++i) {
        cbChannel[i]->setChecked(false);
        cbChannel[i]->setEnabled(false);
    }
}
