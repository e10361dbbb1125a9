#pragma once
// A bare host for the device-model tests: hand-made frames straight through
// the hidapi functions of the simulator, on the virtual clock.

#include "devlink/crc.h"
#include "devlink/frames.h"
#include "sim/simcontrol.h"
#include "support/testsupport.h"

#include <hidapi/hidapi.h>

#include <QByteArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

inline QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values) b.append(static_cast<char>(v));
    return b;
}

inline void AppendLe16(QByteArray& b, uint16_t v)
{
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>(v >> 8));
}

// Protocol A: the bytes, their CRC-16/XMODEM and the trailer.
inline QByteArray CloseA(QByteArray frame, uint8_t trailer)
{
    AppendLe16(frame, Crc16Xmodem(reinterpret_cast<const uint8_t*>(frame.constData()), static_cast<unsigned>(frame.size())));
    frame.append(static_cast<char>(trailer));
    return frame;
}

// Protocol B: the bytes and their CRC-16/MODBUS.
inline QByteArray CloseB(QByteArray frame)
{
    AppendLe16(frame, Crc16Modbus(reinterpret_cast<const uint8_t*>(frame.constData()), static_cast<int>(frame.size())));
    return frame;
}

inline QByteArray ReadRequestB(uint16_t reg, uint16_t count)
{
    return CloseB(Bytes({'d', 0x66, 0x04, 0x03, reg >> 8, reg & 0xFF, count >> 8, count & 0xFF}));
}

// A text field of an information block: up to its first NUL.
inline QByteArray Text16(const QByteArray& field)
{
    return field.left(field.indexOf('\0') < 0 ? 16 : field.indexOf('\0'));
}

// Opens the plugged adapter of that number by its path in the enumeration
// (which lists the adapters in plug order), as the program would; null when
// it is not plugged. The caller closes it.
inline hid_device* OpenAdapter(int adapter)
{
    const std::vector<int> plugged = sim::PluggedAdapters();
    auto at = std::find(plugged.begin(), plugged.end(), adapter);
    if (at == plugged.end()) return nullptr;
    auto index = at - plugged.begin();
    hid_init();
    hid_device* dev = nullptr;
    hid_device_info* list = hid_enumerate(0, 0);
    for (hid_device_info* d = list; d; d = d->next) {
        const bool isAdapter = (d->vendor_id == 0x10C4 && d->product_id == 0x82CD) ||
                               (d->vendor_id == 0x0483 && d->product_id == 0x5720);
        if (isAdapter && index-- == 0) {
            dev = hid_open_path(d->path);
            break;
        }
    }
    hid_free_enumeration(list);
    return dev;
}

// A whole 65-byte output report, its ID chosen by the payload length.
inline int WriteTo(hid_device* dev, const QByteArray& payload)
{
    unsigned char report[65] = {};
    report[0] = OutputReportId(static_cast<int>(payload.size()));
    std::memcpy(report + 1, payload.constData(), static_cast<size_t>(std::min<qsizetype>(payload.size(), 64)));
    return hid_write(dev, report, sizeof report);
}

// One input report, report ID first; empty when none came in time.
inline QByteArray ReadFrom(hid_device* dev, int timeoutMs = 50)
{
    unsigned char report[65] = {};
    const int n = hid_read_timeout(dev, report, sizeof report, timeoutMs);
    return n > 0 ? QByteArray(reinterpret_cast<const char*>(report), n) : QByteArray();
}

class SimHostTest : public ::testing::Test {
protected:
    void SetUp() override { sim::Reset(); }

    void TearDown() override
    {
        if (m_dev) hid_close(m_dev);
        sim::Reset();
    }

    // Plugs the personality and opens its adapter as the program would.
    void Open(const QString& personality)
    {
        const int adapter = sim::PlugAdapter(personality);
        ASSERT_NE(adapter, 0);
        m_dev = OpenAdapter(adapter);
        ASSERT_NE(m_dev, nullptr);
    }

    // A whole 65-byte output report, its ID chosen by the payload length.
    int Write(const QByteArray& payload) { return WriteTo(m_dev, payload); }

    // One input report, report ID first; empty when none came in time.
    QByteArray Read(int timeoutMs = 50) { return ReadFrom(m_dev, timeoutMs); }

    // The payload of one input report; empty when none came in time.
    QByteArray Answer(int timeoutMs = 50) { return Read(timeoutMs).mid(1); }

    // Reads a protocol-A block: each packet checked and acknowledged until
    // the short (or empty) one. On the handle opened by Open() unless
    // another is given.
    QByteArray ReadBlockA(uint8_t header, const QByteArray& request, hid_device* dev = nullptr)
    {
        if (!dev) dev = m_dev;
        const uint8_t trailer = SwapNibbles(header);
        const uint8_t type = static_cast<uint8_t>(request.at(1));
        EXPECT_GT(WriteTo(dev, request), 0);
        QByteArray data;
        for (int seq = 0;; ++seq) {
            const QByteArray report = ReadFrom(dev, 300);
            if (report.isEmpty()) {
                ADD_FAILURE() << "packet " << seq << " missing";
                return data;
            }
            const QByteArray p = report.mid(1);
            const int n = static_cast<uint8_t>(p.at(2));
            EXPECT_EQ(report.size(), n + 9) << "packet " << seq;
            EXPECT_EQ(static_cast<uint8_t>(report.at(0)), InputReportIdFor(n + 8)) << "packet " << seq;
            EXPECT_EQ(p.left(5), Bytes({header, type, n, seq & 0xFF, seq >> 8})) << "packet " << seq;
            EXPECT_EQ(p.right(3), CloseA(p.left(n + 5), trailer).right(3)) << "packet " << seq;
            data += p.mid(5, n);
            EXPECT_GT(WriteTo(dev, Bytes({header, 2, 0xFD, trailer})), 0);
            if (n < 16) return data;
        }
    }

    uint64_t Now() { return m_clock.clock.NowMs(); }

    ScopedVirtualClock m_clock;
    hid_device* m_dev = nullptr;
};
