#pragma once
// The operations the device-link fuzz program runs, shared with the seed
// recorder, which runs them against the simulated devices and keeps what
// they answered as seeds.
//
// A link input: ops and options (one byte each), LinkParameters, then answer
// records. With bit 7 of the options set, LinkParameters carries three more
// bytes: the second set of ops (MoreOp) and a file length (two bytes). Each write takes the next record as its answer; a record is a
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

// The later conversations: the program card's file library and the
// protocol-B bootloader.
enum MoreOp : uint8_t {
    LibraryFrames = 0x01,   // library version write, file query, commit (the read: Information)
    SendRecord = 0x02,      // a file record sent piece by piece
    FlashB = 0x04,          // an image through the protocol-B bootloader
};

constexpr uint8_t ExtendedOptions = 0x80;

struct LinkParameters {
    uint8_t smallCapacity = 32;   // a second block read into a buffer this small
    uint16_t writeALength = 64;
    uint16_t writeBLength = 64;
    uint8_t command = CmdConnect;
    uint8_t channel = 0;
    uint8_t more = 0;             // MoreOp bits, with ExtendedOptions only
    uint16_t fileLength = 100;    // the file record's file, the bootloader image (even, 16 at least)
    static constexpr size_t Size = 7;
    static constexpr size_t ExtendedSize = Size + 3;
};

// The bytes of the last two fields: the file a record carries and the
// image a bootloader takes, both from the file length.
inline QByteArray FuzzFile(uint16_t length)
{
    QByteArray file(length % (MaxLibraryFileSize + 1), '\0');
    for (qsizetype i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 13 + 7);
    return file;
}

inline QByteArray FuzzImage(uint16_t length)
{
    QByteArray image(16 + (length % 2048) / 2 * 2, '\0');
    for (qsizetype i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7 + 3);
    return image;
}

inline void Prepare(TestHost& host, uint8_t ops, uint8_t options)
{
    host.checked = static_cast<DeviceKind>((options & ~ExtendedOptions) % 10);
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
        host.AwaitWriteAckB(FuncReadWriteRegisters, 0x35, 0x38, 150);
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
    if (p.more & LibraryFrames) {
        // One pass of the transfer: each request after the waiting answers
        // are dropped, each answer taken only by the request of its kind.
        using Kind = DeviceLink::CardAnswer;
        host.BeginOperation();
        host.m_cardLedger = {};
        host.DropCardAnswers();
        if (host.SendCommand(CmdConnect)) host.AwaitCardAnswer(Kind::Connect, 50);
        host.DropCardAnswers();
        static const uint8_t version[] = {'2', '.', '0'};
        if (host.WriteFileLibraryVersion(3, version)) host.AwaitCardAnswer(Kind::Version, 150);
        if (host.SendCardQuery("alpha")) host.AwaitFileQueryReply();
        host.DropCardAnswers();
        if (host.SendCommand(CmdCommitFileLibrary)) host.AwaitCardAnswer(Kind::Commit, 150);
    }
    if (p.more & SendRecord) {
        host.BeginOperation();
        int failures = 0;
        while (failures <= 9 && host.SendFileRecord(::FileRecord(host.m_deviceAddress, FuzzFile(p.fileLength)), failures) ==
                                    DeviceLink::RecordOutcome::Abandoned) {
        }
    }
    if (p.more & FlashB) {
        host.BeginOperation();
        const QByteArray image = FuzzImage(p.fileLength);
        host.FlashImageB(7, reinterpret_cast<const uint8_t*>(image.constData()), 300, static_cast<int>(image.size()));
    }
}

} // namespace linkscript
