#pragma once
// The firmware page of the real window against the simulated controllers:
// picking a version, clicking the upgrade button, and reading back what
// reached the controller and what the user was shown.

#include "windowfixture.h"

#include "shell/frmprogress.h"
#include "shell/widgets.h"
#include "sim/simcontrol.h"
#include "support/firmware_fixture.h"
#include "support/sample_resources.h"

#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

inline std::vector<QByteArray> Sent() { return HostPayloads(); }

// Host frames of the bootloader: the enter write, block start and end, and
// the image tail (data pieces carry no function code of their own after the first).
inline bool IsBootFrame(const QByteArray& f)
{
    if (f.size() < 10 || static_cast<uint8_t>(f.at(1)) != 0x66) return false;
    const auto function = static_cast<uint8_t>(f.at(3));
    const uint16_t reg = static_cast<uint16_t>((static_cast<uint8_t>(f.at(4)) << 8) | static_cast<uint8_t>(f.at(5)));
    return function == 0x41 || function == 0x42 || (function == 0x06 && reg == 0x2AF8) ||
           (function == 0x10 && reg == 0x2AF9);
}

inline bool IsEnter(const QByteArray& f)
{
    return f.size() >= 10 && static_cast<uint8_t>(f.at(1)) == 0x66 && static_cast<uint8_t>(f.at(3)) == 0x06 &&
           static_cast<uint8_t>(f.at(4)) == 0x2A && static_cast<uint8_t>(f.at(5)) == 0xF8;
}

inline bool IsBlockEnd(const QByteArray& f)
{
    return f.size() >= 12 && static_cast<uint8_t>(f.at(1)) == 0x66 && static_cast<uint8_t>(f.at(3)) == 0x41 &&
           f.at(9) == 1;
}

inline bool IsTail(const QByteArray& f)
{
    return f.size() >= 10 && static_cast<uint8_t>(f.at(1)) == 0x66 && static_cast<uint8_t>(f.at(3)) == 0x10 &&
           static_cast<uint8_t>(f.at(4)) == 0x2A && static_cast<uint8_t>(f.at(5)) == 0xF9;
}

// Answers of the bootloader (device to host) with a function code.
inline bool IsBootAnswer(const QByteArray& p, uint8_t function)
{
    return p.size() >= 10 && static_cast<uint8_t>(p.at(0)) == 0x66 && static_cast<uint8_t>(p.at(3)) == function;
}

inline bool IsTailAck(const QByteArray& p)
{
    return IsBootAnswer(p, 0x10) && static_cast<uint8_t>(p.at(4)) == 0x2A && static_cast<uint8_t>(p.at(5)) == 0xF9;
}

inline bool IsEnterAck(const QByteArray& p)
{
    return IsBootAnswer(p, 0x06) && static_cast<uint8_t>(p.at(4)) == 0x2A && static_cast<uint8_t>(p.at(5)) == 0xF8;
}

inline bool IsBootloaderAnswer(const QByteArray& p) { return IsEnterAck(p) || IsBootAnswer(p, 0x41) || IsTailAck(p); }

// Protocol-A packets of a command on the controller's pair.
inline int PacketsOf(uint8_t command)
{
    int n = 0;
    for (const QByteArray& f : Sent())
        if (f.size() >= 8 && static_cast<uint8_t>(f.at(0)) == 0xA9 && static_cast<uint8_t>(f.at(1)) == command) ++n;
    return n;
}

inline QByteArray SampleImage(const QByteArray& version)
{
    const FirmwareParts p = FixtureFirmwareParts(version, SampleDriverSize, SampleFirmwareSize);
    return p.driver + p.firmware;
}

class FirmwareWindow : public WindowFixture {
protected:
    FirmwareWindow() { UseShippedFiles(); }

    void Connect(const QString& personality)
    {
        Plug(personality);
        Activate();
        ASSERT_TRUE(TickUntil([this] { return window->m_connected && window->btnUpgrade->isEnabled(); }));
    }

    // Picks the version in the list and clicks the upgrade button, watching
    // the progress window on the way.
    void Upgrade(const QString& version)
    {
        // The firmware page, as the user sees it.
        Window().show();
        window->ListBoxItemClick(window->ListBoxItem[8]);
        QComboBox* list = Window().cbFirmware;
        const int index = list->findText(version);
        ASSERT_GE(index, 0) << version.toStdString();
        list->setCurrentIndex(index);
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [this] {
            if (TfrmProgress* p = window->m_progressForm) {
                progressMaximum = p->ProgressBar1->maximum();
                progressValue = std::max(progressValue, p->ProgressBar1->value());
            }
            if (duringProgramming) duringProgramming();
        });
        watch.start();
        sim::ClearWireLog();
        ui.shown.clear();
        QTest::mouseClick(Window().btnUpgrade, Qt::LeftButton);
        watch.stop();
    }

    QStringList Boxes() const
    {
        QStringList texts;
        for (const auto& s : ui.shown) texts << s.text;
        return texts;
    }

    int progressMaximum = -1;
    int progressValue = -1;
    std::function<void()> duringProgramming;
};
