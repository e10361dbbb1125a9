#pragma once
// The operations the device-link fuzz program runs, shared with the seed
// recorder, which runs them against the simulated devices and keeps what
// they answered as seeds.
//
// A link input: ops and options (one byte each), LinkParameters, then answer
// records. Each write takes the next record as its answer; a record is a
// length byte (0 a time-out, 127 a library failure, bit 7: one more record
// follows for the same write) and that many bytes of report, report ID
// first. The first records wait in the queue from the start; there a
// length of 0 stands for none.

#include "devlink/testhost.h"

#include "devlink/frames.h"

#include <cstdint>
#include <vector>

namespace linkscript {

enum Op : uint8_t {
    ProtocolB = 0x01,
    Information = 0x02,
    BlockRead = 0x04,
    WriteA = 0x08,
    WriteB = 0x10,
    Receivers = 0x20,
    ReceiverTool = 0x40,
    Probe = 0x80,
};

struct LinkParameters {
    uint8_t smallCapacity = 32;   // a second block read into a buffer this small
    uint16_t writeALength = 64;
    uint16_t writeBLength = 64;
    uint8_t command = CmdConnect;
    uint8_t channel = 0;
    static constexpr size_t Size = 7;
};

inline void Prepare(TestHost& host, uint8_t ops, uint8_t options)
{
    host.checked = static_cast<DeviceKind>(options % 10);
    host.modeIndex = (options >> 4) % 4 - 1;
    host.BeginOperation();
    host.m_protocolA = !(ops & ProtocolB);
    host.m_frameHeader = host.m_protocolA ? 0xA9 : 0xAB;
    host.m_frameTrailer = host.m_protocolA ? 0x9A : 0xBA;
    host.m_countLayout = options & 0x40;
}

inline void Run(TestHost& host, uint8_t ops, const LinkParameters& p)
{
    if (ops & Information) {
        // The set-up's probe, then the identification.
        if (host.SendCommand(CmdConnect)) host.AwaitAckFast(CmdConnectReply);
        host.GetInformation(1);
    }
    if (ops & BlockRead) {
        host.BeginOperation();
        host.GetParameter(CmdReadSettings, host.m_paramImage.data(), DeviceLink::ImageSize);
        std::vector<uint8_t> small(p.smallCapacity);
        host.GetParameter(CmdReadMaxValues, small.data(), static_cast<int>(small.size()));
    }
    if (ops & WriteA) {
        host.BeginOperation();
        host.WriteBlocksA(CmdWriteSettings, host.m_paramImage.data(), 0, p.writeALength % 1024);
    }
    if (ops & WriteB) {
        host.BeginOperation();
        host.WriteSettingsB(CmdWriteSettingsB, host.m_paramImage.data(), 0, p.writeBLength % 1024);
    }
    if (ops & Receivers) {
        host.SendCommand(p.command);
        host.AwaitAck(CmdAck, 100);
        host.AwaitMaxValues(100);
        host.AwaitFileLibraryVersion(100);
        host.AwaitFileQueryReply();
        host.AwaitPacketStatus(100);
        host.AwaitAckFlags(CmdScanChannels, 100);
    }
    if (ops & ReceiverTool) {
        host.SendScanCommand();
        const uint8_t channel = p.channel % 8;
        if (const auto registers = host.ReadReceiverChannel(channel)) host.WriteReceiverChannel(channel, *registers);
    }
    if (ops & Probe) host.ProbeAfterRemoval();
}

} // namespace linkscript
