// Firmware programming: the programming cycles of both protocols and the
// protocol-B bootloader transfer.

#include "devicelink.h"

#include "clock.h"
#include "devicelink_internal.h"
#include "frames.h"
#include "shell/logger.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace {

const uint8_t* Bytes(const QByteArray& a) { return reinterpret_cast<const uint8_t*>(a.constData()); }

constexpr int MaxEnterAttempts = 20;
constexpr int MaxBlockAttempts = 20;
// A controller that a failed transfer left in its bootloader takes the image
// again from its first block at most this many times ...
constexpr int MaxImageRestarts = 2;
// ... once one of this many enter frames shows that it still answers there.
constexpr int MaxReentryAttempts = 3;
// Connection probes that ask whether a tail without acknowledgement committed,
// each awaited as long as a programming cycle awaits its probe's answer.
constexpr int MaxCommitProbes = 3;
constexpr uint32_t CommitProbeMs = 150;
constexpr int MaxCycles = 20;
constexpr int MaxFirmwareCycles = 9;
constexpr uint32_t WaitForDeviceMs = 5000;

// The log shows this much of a frame that carries image bytes.
constexpr int DataFrameHeader = 8;
constexpr int TailFrameHeader = 9;
constexpr int PacketHeader = 5;

} // namespace

using devlink_detail::ShownBytes;

void DeviceLink::DrainInput()
{
    uint8_t frame[64];
    int length = 0;
    // Bounded: a device that keeps talking must not hold the transfer here.
    for (int i = 0; i < 64 && m_hidDevice; ++i)
        if (!DeviceRead(frame, static_cast<int>(sizeof frame), &length, 0)) break;
}

// ---- bootloader transfer ---------------------------------------------------------

int DeviceLink::FlashImageB(uint8_t /*command*/, const uint8_t* image, int waitMs, int length)
{
    if (!image || length < 16 || length % 2 != 0) return 0;
    const int result = RunTransfer(0, [&] { return FlashImageBLoop(image, waitMs, length); });
    m_echoBlock = -1;
    m_echoSize = -1;
    return result;
}

int DeviceLink::JudgeBootAnswer(const Answer& a)
{
    const uint8_t function = a.Function();
    const uint16_t reg = a.Register();
    // Block start and block end are both answered with function 0x41 and
    // the block's number and size; the end's answer carries its status in
    // byte 9, where the start's carries 0.
    const bool blockAnswer = function == FuncBlockControl;
    const bool status = blockAnswer && a[9] != 0;
    const bool thisBlock = m_echoBlock < 0 || (reg == m_echoBlock && ((a[6] << 8) | a[7]) == m_echoSize);
    int awaitedRegister = -1;
    switch (m_busState) {
    case BusBootEntry:
        if (function == FuncWriteRegister && reg == RegBootloader) return 0;
        awaitedRegister = RegBootloader;
        break;
    case BusBlockStart:
        if (blockAnswer && !status && thisBlock) return 0;
        awaitedRegister = m_echoBlock;
        break;
    case BusBlockEnd:
        if (status && thisBlock) {
            switch (a[9]) {
            case 0x0A: return 0;
            case 0x0B: LOGLINE(QStringLiteral("升级包写入FLASH失败")); return 3;
            case 0x0C: LOGLINE(QStringLiteral("升级包CRC错误")); return 1;
            case 0x0D: LOGLINE(QStringLiteral("升级包长度错误")); return 1;
            case 0x0E: LOGLINE(QStringLiteral("升级包包号错误")); return 1;
            default: return RecvError(a);
            }
        }
        awaitedRegister = m_echoBlock;
        break;
    case BusImageTail:
        if (function == FuncWriteRegisters && reg == RegImageTail) return 0;
        awaitedRegister = RegImageTail;
        break;
    default:
        return RecvError(a);
    }
    // A refusal of the awaited request; anything else answers a request the
    // program has already given up on (a late status, the start's
    // acknowledgement of a block sent again) and is read past.
    if (function == ExceptionReply && (awaitedRegister < 0 || reg == awaitedRegister)) return RecvError(a);
    LOGLINE(QStringLiteral("Bootloader answer of an earlier request passed over"));
    return devlink_detail::ReadOn;
}

bool DeviceLink::EnterBootloader(int attempts)
{
    for (int attempt = 0;; ++attempt) {
        if (!m_connected || !m_hSending || attempt >= attempts) return false;
        if (attempt > 0) Delay(500);
        DrainInput();
        m_busState = BusBootEntry;
        const QByteArray enter = BootEnterFrame(m_deviceAddress);
        const bool written = DeviceWrite(Bytes(enter), static_cast<int>(enter.size()), 150);
        // From the first enter frame on the controller may sit in its bootloader.
        if (written) m_leftInBootloader = true;
        if (written && AwaitAck(CmdAck, 500) == 0) return true;
    }
}

int DeviceLink::FlashImageBLoop(const uint8_t* image, int waitMs, int length)
{
    BeginTransfer(1);
    m_leftInBootloader = false;
    auto giveUp = [this] {
        m_connected = false;
        return 0;
    };
    if (!EnterBootloader(MaxEnterAttempts)) return giveUp();

    for (int restarts = 0;; ++restarts) {
        const BootPass pass = SendImageB(image, waitMs, length);
        switch (pass) {
        case BootPass::Committed:
            m_leftInBootloader = false;
            return 2;
        case BootPass::FlashFailed:
            m_connected = false;
            return 1;
        case BootPass::Stopped:
            return giveUp();
        case BootPass::BlocksFailed:
        case BootPass::TailFailed:
            break;
        }
        // The acknowledgement of a tail that committed the image may be lost:
        // a controller that answers as its application again has left its
        // bootloader with the new image.
        if (pass == BootPass::TailFailed && RunsApplication()) {
            m_leftInBootloader = false;
            return 2;
        }
        if (restarts >= MaxImageRestarts) return giveUp();
        // While the controller still answers in its bootloader, the image
        // starts again from its first block.
        LOGLINE(QStringLiteral("Bootloader transfer failed: the image starts again from its first block"));
        SetProgressPosition(0);
        if (!EnterBootloader(MaxReentryAttempts)) return giveUp();
    }
}

DeviceLink::BootPass DeviceLink::SendImageB(const uint8_t* image, int waitMs, int length)
{
    m_registerOffset = 0;
    int attempts = 0;
    for (int r = 0; length != 2 * m_registerOffset; ++r) {
        attempts = 0;
        const int s = std::min(BootBlockSize, length - BootBlockSize * r);
        AdvanceProgress(s);
        const BootPass block = SendBlockB(image, r, s, attempts);
        if (block != BootPass::Committed) return block;
        m_registerOffset += s / 2;
    }
    m_echoBlock = -1;
    m_echoSize = -1;
    if (waitMs > 0) Delay(static_cast<uint32_t>(waitMs));
    // The tail's attempts go on from the last block's count.
    return SendImageTail(image, length, attempts);
}

// One block: Committed here means the bootloader accepted it.
DeviceLink::BootPass DeviceLink::SendBlockB(const uint8_t* image, int r, int s, int& i)
{
    const auto block = static_cast<uint16_t>(r);
    const auto size = static_cast<uint16_t>(s);
    m_echoBlock = block;
    m_echoSize = size;
    const QByteArray start = BootBlockFrame(m_deviceAddress, block, size, false);
    const QByteArray data = BootDataFrame(m_deviceAddress, block, image + BootBlockSize * r, size);
    const QByteArray end = BootBlockFrame(m_deviceAddress, block, size, true);
    const int pieces = static_cast<int>((data.size() + BootPieceSize - 1) / BootPieceSize);
    for (;; ++i) {
        PumpMessages();
        if (!m_connected || !m_hSending) return BootPass::Stopped;
        if (i >= MaxBlockAttempts) return BootPass::BlocksFailed;

        DrainInput();
        m_busState = BusBlockStart;
        if (!DeviceWrite(Bytes(start), static_cast<int>(start.size()), 150) || AwaitAck(CmdAck, 150) != 0) continue;

        Delay(10);
        m_busState = BusBootData;
        for (int k = 0; k < pieces;) {
            if (!m_connected || !m_hSending) return BootPass::Stopped;
            if (i >= MaxBlockAttempts) return BootPass::BlocksFailed;
            const int n = std::min<int>(BootPieceSize, static_cast<int>(data.size()) - BootPieceSize * k);
            bool written = false;
            {
                const ShownBytes shown(m_shownWriteBytes, k == 0 ? DataFrameHeader : 0);
                written = DeviceWrite(Bytes(data) + BootPieceSize * k, n, 150);
            }
            if (!written) {
                ++i;
                k = 0;   // the data frame starts again from its first piece
                continue;
            }
            if (k + 1 < pieces) Delay(20);
            ++k;
        }

        Delay(10);
        m_busState = BusBlockEnd;
        if (!DeviceWrite(Bytes(end), static_cast<int>(end.size()), 150)) continue;
        const int status = AwaitBlockAck(CmdAck, 150);
        if (status == 3) return BootPass::FlashFailed;
        if (status == 0) return BootPass::Committed;
    }
}

DeviceLink::BootPass DeviceLink::SendImageTail(const uint8_t* image, int length, int& i)
{
    const QByteArray tail = BootTailFrame(m_deviceAddress, image + length - 16);
    DrainInput();
    for (;; ++i) {
        if (!m_connected || !m_hSending) return BootPass::Stopped;
        if (i >= MaxBlockAttempts) return BootPass::TailFailed;
        // The acknowledgement of an earlier tail counts whenever it comes:
        // the pause before the next attempt listens for it, and once the
        // controller has committed nothing more is sent.
        if (i > 0 && AwaitCommit(150, false)) return BootPass::Committed;
        m_busState = BusImageTail;
        bool written = false;
        {
            const ShownBytes shown(m_shownWriteBytes, TailFrameHeader);
            written = DeviceWrite(Bytes(tail), static_cast<int>(tail.size()), 150);
        }
        if (written && AwaitAck(CmdAck, 150) == 0) return BootPass::Committed;
    }
}

bool DeviceLink::AwaitCommit(uint32_t ms, bool probed)
{
    m_busState = BusImageTail;
    const uint32_t start = TickCount();
    for (;;) {
        const uint32_t elapsed = TickCount() - start;
        if (elapsed >= ms) return false;
        if (!IsDeviceOpen()) {
            Delay(ms - elapsed);
            return false;
        }
        Answer a;
        if (!ReadAnswer(a, static_cast<int>(ms - elapsed)) || !a.IsProtocolB()) continue;
        if (probed && a.Function() == FuncReadRegisters && a.Register() == RegCapabilities)
            return JudgeConnectAnswerB(a) == 0;
        if (JudgeBootAnswer(a) == 0) return true;
    }
}

bool DeviceLink::RunsApplication()
{
    for (int probe = 0; probe < MaxCommitProbes; ++probe) {
        if (!m_connected || !m_hSending) return false;
        LOGLINE(QStringLiteral("发送连接请求17"));
        if (!SendCommand(CmdConnect)) return false;
        if (AwaitCommit(CommitProbeMs, true)) return true;
    }
    return false;
}

// ---- programming cycles --------------------------------------------------------

QString DeviceLink::ProgramImage(const QByteArray& driver, const QByteArray& firmware)
{
    QString result = QStringLiteral("Error.");
    for (int k = 0;;) {
        PumpMessages();
        Delay(50);
        if (k >= MaxCycles || !m_connected || !m_hSending) return result;
        LOGLINE(QStringLiteral("发送连接请求10"));
        if (!SendCommand(CmdConnect)) return QStringLiteral("Connect Error.");
        if (AwaitAck(CmdConnectReply, 50) != 0) {
            result = QStringLiteral("Return Error.");
            ++k;
            continue;
        }
        if (m_protocolA) return ProgramImageA(driver, firmware);

        QByteArray image = driver + firmware;
        const int flashed = FlashImageB(7, Bytes(image), 300, static_cast<int>(image.size()));
        std::memset(image.data(), 0, static_cast<size_t>(image.size()));
        if (flashed == 2) return QString();
        result = flashed == 1 ? QStringLiteral("Program Error. Please restart the ESC.") : QStringLiteral("Program Error.");
        // A transfer that failed without dropping the connection (a failure
        // raised inside it) counts like any failed cycle.
        ++k;
    }
}

QString DeviceLink::ProgramImageA(const QByteArray& driver, const QByteArray& firmware)
{
    if (WriteBlocksA(CmdWriteDriver, Bytes(driver), 500, static_cast<int>(driver.size())) != 1)
        return QStringLiteral("Communicate Error.");

    // The controller restarts into the new driver: wait until it answers.
    const uint32_t start = TickCount();
    while (static_cast<uint32_t>(TickCount() - start) < WaitForDeviceMs) {
        PumpMessages();
        Delay(100);
        LOGLINE(QStringLiteral("发送连接请求11"));
        if (SendCommand(CmdConnect) && AwaitAckFast(CmdConnectReply) == 0) break;
    }

    for (int j = 0;;) {
        PumpMessages();
        if (j > MaxFirmwareCycles || !m_connected || !m_hSending) return QStringLiteral("Max Fail Error.");
        LOGLINE(QStringLiteral("发送连接请求12"));
        if (!SendCommand(CmdConnect)) return QStringLiteral("Connect Error.");
        if (AwaitAck(CmdConnectReply, 50) != 0) {
            ++j;
            continue;
        }
        if (WriteBlocksA(CmdWriteFirmware, Bytes(firmware), 300, static_cast<int>(firmware.size())) == 1) break;
        ++j;
    }

    if (!IsDoubleHardware()) return QString();
    if (firmware.size() < 16) return QStringLiteral("CRC Write Error.");
    const QByteArray packet = DataPacket(m_frameHeader, CmdWriteImageCrc, 0, Bytes(firmware) + firmware.size() - 16,
                                         16, m_frameTrailer);
    DrainInput();
    bool written = false;
    {
        const ShownBytes shown(m_shownWriteBytes, PacketHeader);
        written = DeviceWrite(Bytes(packet), static_cast<int>(packet.size()), 150);
    }
    if (!written) return QStringLiteral("CRC Write Error.");
    if (AwaitAck(CmdAck, 150) != 0) return QStringLiteral("CRC Read Error.");
    return QString();
}
