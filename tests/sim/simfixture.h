#pragma once
// A DeviceLink host talking to the simulated devices on the virtual clock.

#include "devlink/testhost.h"
#include "support/testsupport.h"

#include "devlink/frames.h"
#include "sim/simcontrol.h"

#include <gtest/gtest.h>

#include <vector>

namespace simtest {

// The probe of the connection set-up: command 0 and its answer.
inline int Probe(TestHost& host)
{
    if (!host.SendCommand(CmdConnect)) return 2;
    return host.AwaitAckFast(CmdConnectReply);
}

// What the set-up does until the controller is identified: a program card
// or box answers for itself first, then the unit behind it.
inline QString Identify(TestHost& host)
{
    host.BeginOperation();
    QString message;
    for (int round = 0; round < 2; ++round) {
        if (Probe(host) != 0) return QStringLiteral("no probe answer");
        message = host.GetInformation(1);
        if (message != QLatin1String("Get LCD Information Successfully")) return message;
    }
    return message;
}

inline QByteArray Bytes(const uint8_t* p, int n) { return QByteArray(reinterpret_cast<const char*>(p), n); }

// Host-to-device payloads of the wire log (report ID dropped).
inline std::vector<QByteArray> Sent()
{
    std::vector<QByteArray> out;
    for (const sim::WireReport& r : sim::WireLog())
        if (r.direction == sim::Direction::HostToDevice) out.push_back(r.report.mid(1));
    return out;
}

} // namespace simtest

class SimLink : public ::testing::Test {
protected:
    void SetUp() override { sim::Reset(); }
    void TearDown() override { sim::Reset(); }

    // Plugs the personality, enumerates and opens it as an arrival does.
    void Plug(const char* personality)
    {
        ASSERT_TRUE(sim::Plug(QString::fromLatin1(personality))) << personality;
        ASSERT_TRUE(host.Attach()) << personality;
    }

    int Probe() { return simtest::Probe(host); }
    QString Identify() { return simtest::Identify(host); }

    static std::vector<QByteArray> Sent() { return simtest::Sent(); }

    uint64_t Now() { return vc.clock.NowMs(); }
    static const uint8_t* U(const QByteArray& a) { return reinterpret_cast<const uint8_t*>(a.constData()); }
    static QByteArray Bytes(const uint8_t* p, int n) { return simtest::Bytes(p, n); }

    ScopedVirtualClock vc;
    TestHost host;
};
