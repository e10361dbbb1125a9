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

int DeviceLink::FlashImageBLoop(const uint8_t* image, int waitMs, int length)
{
    BeginTransfer(1);
    auto giveUp = [this] {
        m_connected = false;
        return 0;
    };

    // Enter the bootloader.
    for (int attempt = 0;; ++attempt) {
        if (!m_connected || !m_hSending || attempt >= MaxEnterAttempts) return giveUp();
        if (attempt > 0) Delay(500);
        DrainInput();
        m_busState = BusBootEntry;
        const QByteArray enter = BootEnterFrame(m_deviceAddress);
        if (DeviceWrite(Bytes(enter), static_cast<int>(enter.size()), 150) && AwaitAck(CmdAck, 500) == 0) break;
    }

    // Blocks of up to 1024 bytes.
    int i = 0;
    for (int r = 0;; ++r) {
        i = 0;
        bool counted = false;
        for (;;) {
            PumpMessages();
            if (i >= MaxBlockAttempts || !m_connected || !m_hSending) return giveUp();
            const int s = std::min(BootBlockSize, length - BootBlockSize * r);
            if (!counted) {
                AdvanceProgress(s);
                counted = true;
            }
            const auto block = static_cast<uint16_t>(r);
            const auto size = static_cast<uint16_t>(s);
            m_echoBlock = block;
            m_echoSize = size;

            DrainInput();
            m_busState = BusBlockStart;
            const QByteArray start = BootBlockFrame(m_deviceAddress, block, size, false);
            if (!DeviceWrite(Bytes(start), static_cast<int>(start.size()), 150) || AwaitAck(CmdAck, 150) != 0) {
                ++i;
                continue;
            }

            Delay(10);
            m_busState = BusBootData;
            const QByteArray data = BootDataFrame(m_deviceAddress, block, image + BootBlockSize * r, size);
            const int pieces = static_cast<int>((data.size() + BootPieceSize - 1) / BootPieceSize);
            for (int k = 0; k < pieces;) {
                if (i >= MaxBlockAttempts || !m_connected || !m_hSending) return giveUp();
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
            const QByteArray end = BootBlockFrame(m_deviceAddress, block, size, true);
            if (!DeviceWrite(Bytes(end), static_cast<int>(end.size()), 150)) {
                ++i;
                continue;
            }
            const int status = AwaitBlockAck(CmdAck, 150);
            if (status == 3) {
                m_connected = false;
                return 1;
            }
            if (status != 0) {
                ++i;
                continue;
            }
            m_registerOffset += s / 2;
            break;
        }
        if (length == 2 * m_registerOffset) break;
    }
    m_echoBlock = -1;
    m_echoSize = -1;
    if (waitMs > 0) Delay(static_cast<uint32_t>(waitMs));

    // The image tail commits the image.
    for (;; ++i) {
        if (i >= MaxBlockAttempts || !m_connected || !m_hSending) return giveUp();
        if (i > 0) Delay(150);
        DrainInput();
        m_busState = BusImageTail;
        const QByteArray tail = BootTailFrame(m_deviceAddress, image + length - 16);
        bool written = false;
        {
            const ShownBytes shown(m_shownWriteBytes, TailFrameHeader);
            written = DeviceWrite(Bytes(tail), static_cast<int>(tail.size()), 150);
        }
        if (written && AwaitAck(CmdAck, 150) == 0) return 2;
    }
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
