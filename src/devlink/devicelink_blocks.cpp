// Block transfers: the block read of both protocols, the protocol-A packet
// write and the protocol-B chunk write.

#include "devicelink.h"

#include "devicelink_internal.h"
#include "frames.h"
#include "shell/logger.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <vector>

using devlink_detail::MaxPassedOverAnswers;
using devlink_detail::TrueFalse;

namespace {

// Ten failures without an accepted packet or page end a block read; each accepted one resets the
// count.
constexpr int MaxReadFailures = 10;
// Time-out of each single read while a block is received.
constexpr uint32_t BlockReadTimeoutMs = 300;
// Time-out of each single packet write in WriteBlocksA.
constexpr int PacketWriteTimeoutMs = 150;

// Where the pages of a protocol-B block read land.
struct PagedBlock {
    uint16_t first;   // base register
    uint16_t last;    // last register of the block
};

// Commands without an entry give false, and ReadBlock then passes their answers over as pages of
// no block.
bool PagedBlockOf(uint8_t command, PagedBlock* block)
{
    switch (command) {
    case CmdGetInfo: *block = {RegDeviceInfo, RegDeviceInfoSecondPage}; return true;
    case CmdReadSettings: *block = {RegParameterImage, RegParameterImageEnd}; return true;
    case CmdReadCurvePoints: *block = {RegCurvePoints, RegCurvePointsEnd}; return true;
    default: return false;
    }
}

// The block a register belongs to, of those the block read knows.
int BlockCommandOf(uint16_t reg)
{
    // The info block has exactly its two page registers; the other two blocks take any register of
    // their inclusive range.
    if (reg == RegDeviceInfo || reg == RegDeviceInfoSecondPage) return CmdGetInfo;
    if (reg >= RegParameterImage && reg <= RegParameterImageEnd) return CmdReadSettings;
    if (reg >= RegCurvePoints && reg <= RegCurvePointsEnd) return CmdReadCurvePoints;
    return -1;
}

bool Within(const uint8_t* p, const uint8_t* begin, const uint8_t* end)
{
    // std::greater_equal and std::less order any two pointers, so a pointer into another buffer
    // can be compared; the range is half-open, so end itself is outside.
    return std::greater_equal<const uint8_t*>()(p, begin) && std::less<const uint8_t*>()(p, end);
}

} // namespace

void DeviceLink::BeginTransfer(int connectAnswersToDrop)
{
    // The first protocol-B page or chunk of every transfer starts at the block's base register.
    m_registerOffset = 0;
    SetTransferBlink(true);
    Delay(50);
    // Drop connect answers that may still be queued.
    for (int i = 0; i < connectAnswersToDrop; ++i) AwaitAck(CmdConnectReply, 50);
}

// ---- block read ----------------------------------------------------------------

bool DeviceLink::GetParameter(uint8_t command, uint8_t* out, int capacity)
{
    LOGLINE(QStringLiteral("GetParameter开始"));
    const bool result = RunTransfer(false, [&] { return ReadBlock(command, out, capacity); });
    LOGLINE(QStringLiteral("GetParameter结束"));
    return result;
}

bool DeviceLink::ReadBlock(uint8_t command, uint8_t* out, int capacity)
{
    BeginTransfer(2);
    // The queued connect answers are dropped even when the buffer is refused.
    if (!out || capacity <= 0) return false;

    // Protocol-A packets are gathered apart and reach out only when the block ends; protocol-B
    // pages are written straight into out.
    std::vector<uint8_t> gathered(static_cast<size_t>(capacity), 0);
    int failures = 0;
    int gatheredCount = 0;
    bool errorCommand = false;

    // Delivers the protocol-A packets gathered so far.
    auto deliver = [&] {
        // Packets are accepted only in order from 0, so the first gatheredCount bytes are
        // contiguous.
        std::memcpy(out, gathered.data(), static_cast<size_t>(gatheredCount));
        return true;
    };
    // Stores one protocol-A packet; false when it would pass the buffer's end.
    auto store = [&](const PacketView& p) {
        // The offset follows the packet number: packet 3 of 16 bytes lands at 48 and needs a
        // capacity of at least 64.
        const int at = p.seq * PacketDataSize;
        if (at + p.count > capacity) {
            LOGLINE(QStringLiteral("GetParameter: packet %1 does not fit the %2-byte buffer").arg(p.seq).arg(capacity));
            return false;
        }
        if (p.count > 0) std::memcpy(gathered.data() + at, p.data, static_cast<size_t>(p.count));
        gatheredCount += p.count;
        return true;
    };
    // Stores one protocol-B page; false when it would pass the buffer's end.
    auto storePage = [&](const Answer& a, int at) {
        if (at < 0 || at + PageDataSize > capacity) {
            LOGLINE(QStringLiteral("GetParameter: register %1 does not fit the %2-byte buffer")
                        .arg(a.Register(), 4, 16, QLatin1Char('0'))
                        .arg(capacity));
            return false;
        }
        // A page's data starts at byte 7 of the answer frame.
        std::memcpy(out + at, a.data() + 7, PageDataSize);
        return true;
    };

    for (;;) {
        // Request loop.
        PumpMessages();
        Delay(2);
        // Checked before every request, so a cancel (m_hSending cleared) ends the read between
        // attempts.
        if (failures >= MaxReadFailures || !m_hSending) {
            LOGLINE(QStringLiteral("出错3次 or 取消传送 fail: %1  m_hSending: %2  errorCommand: %3  returnbool: %4")
                        .arg(failures)
                        .arg(TrueFalse(m_hSending), TrueFalse(errorCommand), TrueFalse(false)));
            return false;
        }
        int expected = 0;
        // Each request starts again from packet 0, and bytes of an abandoned attempt are
        // overwritten.
        gatheredCount = 0;
        errorCommand = !SendCommand(command);
        if (errorCommand) {
            ++failures;
            continue;
        }

        // Foreign answers in a row; every MaxPassedOverAnswers of them add one failure, so stray
        // traffic cannot keep the loop going without end.
        int passedOver = 0;
        for (;;) {
            // Receive loop.
            PumpMessages();
            SetProgressPosition(gatheredCount);
            if (failures >= MaxReadFailures || !m_hSending) {
                LOGLINE(QStringLiteral("XXX A %1").arg(failures));
                break;
            }
            Answer a;
            // Each read that brings no frame is a failure, and every third one (3, 6, 9) sends the
            // request again; when that send fails, the attempt ends.
            if (!DeviceRead(a.bytes.data(), static_cast<int>(a.bytes.size()), &a.length, BlockReadTimeoutMs)) {
                ++failures;
                if (failures % 3 == 0 && !SendCommand(command)) {
                    LOGLINE(QStringLiteral("XXX B"));
                    errorCommand = true;
                    break;
                }
                continue;
            }
            Delay(10);

            if (m_protocolA) {
                // A NAK or a connect reply instead of data ends this attempt with a failure.
                if (IsShortFrame(a.data(), a.length, m_frameHeader, CmdNak, m_frameTrailer) ||
                    IsShortFrame(a.data(), a.length, m_frameHeader, CmdConnectReply, m_frameTrailer)) {
                    LOGLINE(a[1] == CmdNak ? QStringLiteral("XXX C") : QStringLiteral("XXX D"));
                    ++failures;
                    break;   // the request starts again from packet 0
                }
                PacketView p;
                // Only the next expected number is valid; a repeated or skipped packet is answered
                // with NAK.
                const bool valid = ParseDataPacket(a.data(), a.length, m_frameHeader, m_frameTrailer, &p) && p.seq == expected;
                bool sent = false;
                if (valid && p.type == command + 1) {
                    // End packet: whatever it carries ends the block.
                    if (!store(p)) return false;
                    if (!SendCommand(CmdAck)) {
                        LOGLINE(QStringLiteral("XXX E"));
                        break;
                    }
                    return deliver();
                }
                // Judged from the raw length byte of the frame: a full packet means more are to
                // follow.
                const bool full = a[2] == PacketDataSize;
                if (valid && p.type == command) {
                    if (!store(p)) return false;
                    failures = 0;
                    ++expected;
                    sent = SendCommand(CmdAck);
                } else {
                    ++failures;
                    sent = SendCommand(CmdNak);
                }
                if (!sent) {
                    LOGLINE(QStringLiteral("XXX E"));
                    break;
                }
                // After a NAK, or a full packet accepted, the next packet is awaited; an accepted
                // short packet ends the block, e.g. 40 bytes come as 16 + 16 + 8 and the 8-byte
                // packet delivers 40.
                if (full || failures > 0) continue;
                return deliver();
            }

            // Protocol B.
            if (!a.IsProtocolB()) {
                if (++passedOver >= MaxPassedOverAnswers) {
                    ++failures;
                    passedOver = 0;
                }
                continue;
            }
            // Counts progress only, and is raised before the checks, so a page passed over or
            // refused is counted too.
            gatheredCount += PageDataSize;
            // An exception reply ends the attempt with a failure; the outer loop sends the request
            // again.
            if (a.Function() == ExceptionReply) {
                ++failures;
                LOGLINE(QStringLiteral("XXX E"));
                break;
            }
            const uint16_t reg = a.Register();
            PagedBlock block{};
            if (BlockCommandOf(reg) != command || !PagedBlockOf(command, &block)) {
                // Not a page of this block (a late page of another read, say):
                // passed over; only a stream of them counts as a failure.
                LOGLINE(QStringLiteral("GetParameter: register %1 is not part of the block")
                            .arg(reg, 4, 16, QLatin1Char('0')));
                if (++passedOver >= MaxPassedOverAnswers) {
                    ++failures;
                    passedOver = 0;
                }
                continue;
            }
            passedOver = 0;
            failures = 0;
            // The info block takes two reads: the first page lands at 0, the command is sent again
            // with m_registerOffset at 16, and the page at RegDeviceInfoSecondPage lands at
            // PageDataSize and ends the read.
            if (command == CmdGetInfo) {
                const bool second = reg == RegDeviceInfoSecondPage;
                if (!storePage(a, second ? PageDataSize : 0)) return false;
                if (second) return true;
                m_registerOffset = 16;
                if (!SendCommand(command)) {
                    LOGLINE(QStringLiteral("XXX F"));
                    errorCommand = true;
                    break;
                }
                continue;
            }
            // Registers hold two bytes each, so a page at first + 8 lands at byte 16.
            if (!storePage(a, (reg - block.first) * 2)) return false;
            m_registerOffset += 16;
            const bool image = command == CmdReadSettings;
            // More requests follow while over 16 registers remain to the block's last; at 16 or
            // fewer the page just stored was the last one.
            if (block.last - reg > 16) {
                if (!SendCommand(command)) {
                    LOGLINE(image ? QStringLiteral("XXX H") : QStringLiteral("XXX J"));
                    errorCommand = true;
                    break;
                }
                continue;
            }
            LOGLINE(image ? QStringLiteral("XXX G") : QStringLiteral("XXX I"));
            return true;
        }

        // Left the receive loop without a result.
        if (failures > 9) {
            LOGLINE(QStringLiteral("XXX K %1").arg(failures));
            return false;
        }
    }
}

// ---- protocol-A block write -------------------------------------------------

int DeviceLink::WriteBlocksA(uint8_t command, const uint8_t* data, int waitMs, int length)
{
    return RunTransfer(0, [&] { return WriteBlocksALoop(command, data, waitMs, length); });
}

int DeviceLink::WriteBlocksALoop(uint8_t command, const uint8_t* data, int waitMs, int length)
{
    BeginTransfer(1);
    // A negative length, or bytes without data, fails before any write, once the connect answer
    // has been drained.
    if (length < 0 || (length > 0 && !data)) return 0;

    const bool card = CheckedDevice() == DeviceKind::LcdProgramCard;
    // A negative waitMs means no pause at the end.
    const uint32_t pause = static_cast<uint32_t>(std::max(waitMs, 0));
    int failures = 0;
    int packet = 0;
    for (;;) {
        PumpMessages();
        // The twentieth failure, a lost connection or a cancel ends the write with m_connected
        // cleared.
        if (failures > 19 || !m_connected || !m_hSending) {
            m_connected = false;
            return 0;
        }
        if (failures > 0) Delay(150);
        // With 40 bytes, packets 0 and 1 carry 16 each and packet 2 carries 8 and ends the write;
        // with 32, packet 2 carries 0 and still goes out as the end packet.
        const int n = std::min(length - PacketDataSize * packet, PacketDataSize);
        if (card && n < PacketDataSize) ShowProgressWindow();
        // Progress is advanced on every attempt, retries included.
        AdvanceProgress(n);

        const QByteArray frame = DataPacket(m_frameHeader, command, static_cast<uint16_t>(packet),
                                            data ? data + PacketDataSize * packet : nullptr, n, m_frameTrailer);
        // An acknowledgement carries no packet number: one that comes late
        // for an earlier packet must not pass for this one's.
        DrainInput();
        // Firmware packets show only their header in the log.
        const bool firmware = command == CmdWriteDriver || command == CmdWriteFirmware;
        bool written = false;
        {
            const devlink_detail::ShownBytes shown(m_shownWriteBytes, firmware ? 5 : -1);
            // One write per attempt: the attempts and their pauses are the
            // retry, so a write that keeps failing ends within their bound.
            written = DeviceWrite(reinterpret_cast<const uint8_t*>(frame.constData()), static_cast<int>(frame.size()),
                                  PacketWriteTimeoutMs);
        }
        if (!written) {
            ++failures;
            continue;
        }
        // The program card does not acknowledge the last packet.
        if (card && n < PacketDataSize) {
            Delay(pause);
            return 1;
        }
        // The first driver packet waits waitMs for its acknowledgement on its first two attempts;
        // every other packet waits 150 ms.
        const bool slowFirst = command == CmdWriteDriver && packet == 0 && failures < 2;
        if (AwaitBlockAck(CmdAck, slowFirst ? waitMs : 150) != 0) {
            ++failures;
            continue;
        }
        // An acknowledged short packet was the last one; the caller's pause follows before
        // success.
        if (n < PacketDataSize) {
            Delay(pause);
            return 1;
        }
        failures = 0;
        ++packet;
    }
}

// ---- protocol-B chunk write -------------------------------------------------

int DeviceLink::AvailableFrom(const uint8_t* data, int length) const
{
    // Bytes from data to the end of the buffer holding it, e.g. data at m_paramImage + 16000 gives
    // 384; outside both buffers, just length.
    const uint8_t* image = m_paramImage.data();
    if (Within(data, image, image + m_paramImage.size())) return static_cast<int>(image + m_paramImage.size() - data);
    const uint8_t* curves = m_curvePoints.data();
    if (Within(data, curves, curves + m_curvePoints.size())) return static_cast<int>(curves + m_curvePoints.size() - data);
    return length;
}

int DeviceLink::WriteSettingsB(uint8_t command, const uint8_t* data, int waitMs, int length)
{
    return RunTransfer(0, [&] { return WriteSettingsBLoop(command, data, waitMs, length); });
}

int DeviceLink::WriteSettingsBLoop(uint8_t command, const uint8_t* data, int waitMs, int length)
{
    BeginTransfer(1);
    if (length < 0 || (length > 0 && !data)) return 0;

    const bool card = CheckedDevice() == DeviceKind::LcdProgramCard;
    const uint32_t pause = static_cast<uint32_t>(std::max(waitMs, 0));
    const uint16_t base = command == CmdWriteCurvePoints ? RegCurvePoints : RegSettingsWrite;
    // Never less than length; with data null, length is 0 and nothing is copied.
    const int available = data ? std::max(AvailableFrom(data, length), length) : 0;
    int failures = 0;
    int chunk = 0;
    for (;;) {
        PumpMessages();
        // Twenty failures in a row, a lost connection or a cancel end the write with m_connected
        // cleared.
        if (failures >= 20 || !m_connected || !m_hSending) {
            m_connected = false;
            return 0;
        }
        if (failures > 0) Delay(50);
        const int rest = length - ChunkDataSize * chunk;
        // With 40 bytes in 32-byte chunks the plain layout sends 32 then 8; m_countLayout sends 32
        // then a full 32, and 0 once nothing remains.
        const int count = m_countLayout ? (rest > 0 ? ChunkDataSize : 0) : std::min(rest, ChunkDataSize);
        // The curve block goes in whole chunks only.
        if (command == CmdWriteCurvePoints && count < ChunkDataSize) {
            Delay(pause);
            return 1;
        }
        if (card && count < ChunkDataSize) ShowProgressWindow();
        // Progress is advanced only on a chunk's first attempt.
        if (failures == 0) AdvanceProgress(count);

        // A last chunk filled up past the source's end is filled with zeros.
        uint8_t bytes[ChunkDataSize] = {};
        const int from = ChunkDataSize * chunk;
        // With 40 bytes available, chunk 1 (from 32) copies 8 and leaves 24 zeros; from inside
        // m_paramImage the bytes that follow fill it instead.
        const int copied = std::clamp(available - from, 0, count);
        if (copied > 0) std::memcpy(bytes, data + from, static_cast<size_t>(copied));

        // The bus state tells the receiver which answer a chunk write expects.
        m_busState = BusChunkWrite;
        const uint16_t reg = static_cast<uint16_t>(base + m_registerOffset);
        if (!WriteFrame(ChunkWrite(m_deviceAddress, reg, bytes, count)) ||
            AwaitWriteAckB(FuncReadWriteRegisters, static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg & 0xFF), 150) != 0) {
            ++failures;
            continue;
        }
        // The offset counts registers: a 32-byte chunk moves it on by 16.
        m_registerOffset += count / 2;
        // m_countLayout ends after the chunk in which the source ran out; the plain layout ends
        // after a short chunk, so an exact multiple of 32 ends with an empty chunk.
        const bool done = m_countLayout ? (count < ChunkDataSize || rest <= ChunkDataSize) : count < ChunkDataSize;
        if (done) {
            Delay(pause);
            return 1;
        }
        failures = 0;
        ++chunk;
    }
}
