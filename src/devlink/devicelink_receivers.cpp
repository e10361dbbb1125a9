// Answer receivers: 0 expected answer, 1 wrong answer, 2 no answer; a few
// return status codes of their own.

#include "devicelink.h"

#include "devicelink_internal.h"
#include "frames.h"
#include "shell/logger.h"

#include <algorithm>

using devlink_detail::Hex;
using devlink_detail::MaxPassedOverAnswers;
using devlink_detail::ReadOn;

namespace {

// Answer frames are read one at a time through ReadAnswer and handed to a judge lambda.
// AwaitFirstAnswer returns the first verdict that is not ReadOn, while AwaitAnswers keeps reading
// and returns the verdict on the last answer. Judges check a frame against a protocol-A short
// echo, the 24-byte channel frame, or protocol-B function and register bytes. Several of them
// store what they find in members: channel flags, capability flags, maximum values and the file
// library version. Many verdicts depend on m_busState, which the senders set before writing, so a
// receiver must run after the request it answers.
constexpr int MaxFailedReads = 3;
constexpr uint32_t FailedReadPauseMs = 5;
constexpr int FastReadMs = 15;
// Negative timeouts clamp to zero, so -5 becomes a 0 ms read.
uint32_t Ms(int timeoutMs) { return static_cast<uint32_t>(std::max(timeoutMs, 0)); }

} // namespace

bool DeviceLink::ReadAnswer(Answer& answer, int timeoutMs)
{
    PumpMessages();
    // Clearing before each read keeps positions past a short frame at zero, and leaves length 0
    // when the read fails.
    answer.bytes.fill(0);
    answer.length = 0;
    return DeviceRead(answer.bytes.data(), static_cast<int>(answer.bytes.size()), &answer.length, Ms(timeoutMs));
}

// Reads until the judge gives a verdict on an answer, or three reads failed.
template <typename Judge>
int DeviceLink::AwaitFirstAnswer(int timeoutMs, Judge judge)
{
    // Without a listed device nothing is read, and the result is "no answer".
    if (!IsDeviceListed()) return 2;
    Answer a;
    int failed = 0;
    int passedOver = 0;
    // Failed reads are never reset by a good read: three failures in total end the wait. Answers
    // passed over are counted separately, up to MaxPassedOverAnswers.
    while (failed < MaxFailedReads) {
        if (!ReadAnswer(a, timeoutMs)) {
            ++failed;
            Delay(FailedReadPauseMs);
            continue;
        }
        const int verdict = judge(a);
        if (verdict != ReadOn) return verdict;
        if (++passedOver >= MaxPassedOverAnswers) {
            LOGLINE(QStringLiteral("Recv Error: too many unexpected answers"));
            return 2;
        }
    }
    return 2;
}

// Reads on until three reads failed; the verdict on the last answer counts.
template <typename Judge>
int DeviceLink::AwaitAnswers(int timeoutMs, Judge judge)
{
    if (!IsDeviceListed()) return 2;
    Answer a;
    int result = 2;
    int failed = 0;
    int answers = 0;
    // A failed read leaves the last verdict standing, so a 0 followed by three failed reads
    // returns 0. A later wrong answer replaces an earlier 0 with 1.
    while (failed < MaxFailedReads && answers < MaxPassedOverAnswers) {
        if (!ReadAnswer(a, timeoutMs)) {
            ++failed;
            Delay(FailedReadPauseMs);
            continue;
        }
        ++answers;
        result = judge(a);
    }
    return result;
}

bool DeviceLink::IsEcho(const Answer& a, uint8_t command) const
{
    return IsShortFrame(a.data(), a.length, m_frameHeader, command, m_frameTrailer);
}

// The 24-byte channel answer to command 17.
bool DeviceLink::IsChannelFlags(const Answer& a, uint8_t command) const
{
    // The length check comes first, so byte 23 is only read from a frame that reaches it.
    return a.length >= 24 && a[0] == m_frameHeader && a[1] == command && a[23] == m_frameTrailer;
}

void DeviceLink::StoreChannelFlags(const Answer& a)
{
    // Bytes 5 to 12 map to channels 0 to 7, and any nonzero byte marks the channel present.
    for (int k = 0; k < 8; ++k) m_channelPresent[static_cast<size_t>(k)] = a[5 + k] != 0;
}

int DeviceLink::RecvError(const Answer& a)
{
    LOGLINE(QStringLiteral("Recv Error: ") + Hex(a.data(), a.length));
    return 1;
}

// A protocol-B answer to the connection probe: it selects protocol B; the
// capability word carries the three flags.
int DeviceLink::JudgeConnectAnswerB(const Answer& a)
{
    // Any protocol-B answer switches the link to protocol B, even one rejected below.
    m_protocolA = false;
    // The capability register is at bytes 4 and 5, and the flags are bits 0 to 2 of byte 8. For
    // example, 0x05 sets the count layout and advanced curves but not the mode table.
    if (a.Function() == FuncReadRegisters && a[4] == 0x2C && a[5] == 0x24) {
        m_countLayout = (a[8] & 0x01) != 0;
        m_hasModeTable = (a[8] & 0x02) != 0;
        m_advancedCurves = (a[8] & 0x04) != 0;
        return 0;
    }
    return RecvError(a);
}

int DeviceLink::AwaitAck(uint8_t command, int timeoutMs)
{
    return AwaitFirstAnswer(timeoutMs, [&](const Answer& a) {
        if (IsEcho(a, command)) return 0;
        if (!a.IsProtocolB()) return RecvError(a);
        if (command == CmdConnectReply) return JudgeConnectAnswerB(a);
        if (command == CmdAck) {
            switch (m_busState) {
            case BusRestoreDefaults: return a.Function() == FuncWriteRegister ? 0 : RecvError(a);
            case BusBootEntry:
            case BusBlockStart:
            case BusImageTail: return JudgeBootAnswer(a);
            // In any other bus state a protocol-B frame is treated as no answer after a 150 ms
            // pause, not as a wrong one.
            default: Delay(150); return 2;
            }
        }
        // A protocol-B frame to any other command counts as no answer.
        return 2;
    });
}

int DeviceLink::AwaitBlockAck(uint8_t command, int timeoutMs)
{
    return AwaitFirstAnswer(timeoutMs, [&](const Answer& a) {
        if (IsEcho(a, command)) return 0;
        if (a.IsProtocolB()) {
            // In a chunk write, any read-write-registers answer counts as the acknowledgement,
            // whatever its register.
            if (m_busState == BusChunkWrite && a.Function() == FuncReadWriteRegisters) return 0;
            if (m_busState == BusBlockEnd) return JudgeBootAnswer(a);
        }
        return RecvError(a);
    });
}

int DeviceLink::AwaitAckFast(uint8_t command)
{
    return AwaitFirstAnswer(FastReadMs, [&](const Answer& a) {
        if (IsEcho(a, command)) return 0;
        if (a.IsProtocolB()) {
            // The program card speaks protocol A only: a B frame is not its answer.
            if (CheckedDevice() == DeviceKind::LcdProgramCard) return RecvError(a);
            if (command == CmdConnectReply) return JudgeConnectAnswerB(a);
            // After the pause the frame is read past, and the next answer is awaited.
            if (command == CmdAck || command == CmdScanChannels || command == CmdSetLinkMode) Delay(150);
            return ReadOn;
        }
        if (IsChannelFlags(a, command)) {
            StoreChannelFlags(a);
            return 0;
        }
        return RecvError(a);
    });
}

int DeviceLink::AwaitAckFlags(uint8_t command, int timeoutMs)
{
    // Each answer is judged, and only the verdict on the last one is returned.
    return AwaitAnswers(timeoutMs, [&](const Answer& a) {
        if (IsEcho(a, command)) return 0;
        if (IsChannelFlags(a, command)) {
            StoreChannelFlags(a);
            return 0;
        }
        return RecvError(a);
    });
}

int DeviceLink::AwaitWriteAckB(uint8_t function, uint8_t registerHigh, uint8_t registerLow, int /*timeoutMs*/)
{
    // The timeout argument is ignored: the wait is always 150 ms.
    if (!IsDeviceListed()) return 2;
    // Unsupported functions are refused as a wrong answer without reading anything.
    if (function != FuncWriteRegister && function != FuncWriteRegisters && function != FuncReadWriteRegisters) return 1;
    return AwaitFirstAnswer(150, [&](const Answer& a) {
        // For a multi-register write, any answer at all selects protocol B, including one judged
        // wrong.
        if (function == FuncWriteRegisters) m_protocolA = false;
        if (a.IsProtocolB() && a.Function() == function && a[4] == registerHigh && a[5] == registerLow) return 0;
        return RecvError(a);
    });
}

int DeviceLink::AwaitPacketStatus(int timeoutMs)
{
    const int result = AwaitFirstAnswer(timeoutMs, [&](const Answer& a) {
        // Answers that NoteCardAnswer claims are read past and do not count as this piece's
        // status.
        if (NoteCardAnswer(a, CardAnswer::Piece)) return ReadOn;
        if (!a.IsProtocolB()) {
            DebugOutput(QStringLiteral("升级包包头不对"));
            return 11;
        }
        if (m_busState == BusFileData && a.Function() == FuncFileData) {
            // [0x66, address, 0x04, 0x44, length field, piece number, status, ...]
            const int number = (a[6] << 8) | a[7];
            const uint16_t lengthField = static_cast<uint16_t>((a[4] << 8) | a[5]);
            // A negative awaited number accepts the status of any piece.
            if (m_awaitedPiece.number >= 0 &&
                (number != m_awaitedPiece.number || lengthField != m_awaitedPiece.lengthField)) {
                // Another piece's status, late or sent twice. A refusal of
                // this record still ends it: the card has dropped the record.
                const bool refusal = a[8] == 0x0C || a[8] == 0x0D;
                // The matching length field ties the refusal to this record even though the piece
                // number differs.
                if (refusal && lengthField == m_awaitedPiece.lengthField) {
                    LOGLINE(QStringLiteral("The card refused piece %1 of the record").arg(number));
                    return a[8] == 0x0C ? 12 : 13;
                }
                LOGLINE(QStringLiteral("Status of piece %1 passed over while piece %2's is awaited")
                            .arg(number)
                            .arg(m_awaitedPiece.number));
                return ReadOn;
            }
            // Status bytes outside 0x0A to 0x0D fall through to the generic 11.
            switch (a[8]) {
            case 0x0A: return 10;
            case 0x0C: DebugOutput(QStringLiteral("升级包CRC错误")); return 12;
            case 0x0D: DebugOutput(QStringLiteral("升级包长度错误")); return 13;
            case 0x0B: DebugOutput(QStringLiteral("升级包写入FLASH失败")); return 11;
            default: break;
            }
        }
        DebugOutput(QStringLiteral("升级包状态不对"));
        return 11;
    });
    // A result of 2 means three failed reads or too many answers passed over.
    if (result == 2) DebugOutput(QStringLiteral("升级包3次超时都未获取到数据"));
    return result;
}

int DeviceLink::AwaitMaxValues(int timeoutMs)
{
    return AwaitAnswers(timeoutMs, [&](const Answer& a) {
        if (a.IsProtocolB() && a.Function() == FuncReadRegisters && a.Register() == RegMaxValues) {
            // The values are copied from byte 7 on, filling the whole m_maxValues array.
            std::copy_n(a.data() + 7, m_maxValues.size(), m_maxValues.begin());
            return 0;
        }
        return 1;
    });
}

int DeviceLink::AwaitFileLibraryVersion(int timeoutMs)
{
    return AwaitAnswers(timeoutMs, [&](const Answer& a) {
        if (a.IsProtocolB() && a.Function() == FuncReadRegisters && a.Register() == RegFileLibraryVersion) {
            const char* text = reinterpret_cast<const char*>(a.data() + 7);
            // At most 16 characters are taken, stopping at the first NUL. The text is then trimmed
            // of surrounding whitespace.
            const int n = static_cast<int>(std::find(text, text + 16, '\0') - text);
            m_cardInfo.fileLibraryVersion = QByteArray(text, n).trimmed();
            return 0;
        }
        return 1;
    });
}

int DeviceLink::AwaitFileQueryReply()
{
    const int result = AwaitFirstAnswer(150, [&](const Answer& a) {
        if (NoteCardAnswer(a, CardAnswer::Query)) return ReadOn;
        if (!a.IsProtocolB()) {
            DebugOutput(QStringLiteral("升级包包头不对"));
            return 1;
        }
        if (a.Function() != FuncFileQuery) {
            DebugOutput(QStringLiteral("升级包地址不对"));
            return 1;
        }
        // Byte 5 holds the query result: 1 gives 10 and 0 gives 11.
        if (a[5] == 1) return 10;
        if (a[5] == 0) return 11;
        DebugOutput(QStringLiteral("升级包状态不对"));
        return 1;
    });
    if (result == 2) DebugOutput(QStringLiteral("升级包3次超时都未获取到数据"));
    return result;
}

int DeviceLink::AwaitCardAnswer(CardAnswer kind, int timeoutMs)
{
    return AwaitFirstAnswer(timeoutMs, [&](const Answer& a) {
        if (NoteCardAnswer(a, kind)) return ReadOn;
        switch (kind) {
        case CardAnswer::Connect:
            if (IsEcho(a, CmdConnectReply)) return 0;
            return a.IsProtocolB() ? JudgeConnectAnswerB(a) : RecvError(a);
        case CardAnswer::Version:
            // Protocol B is selected before the check, so a rejected answer switches it too.
            m_protocolA = false;
            return a.IsProtocolB() && a.Function() == FuncWriteRegisters && a.Register() == RegFileLibraryVersionSet
                       ? 0
                       : RecvError(a);
        case CardAnswer::Commit:
            return a.IsProtocolB() && a.Function() == FuncWriteRegister && a.Register() == RegFileLibraryCommit
                       ? 0
                       : RecvError(a);
        default:
            return RecvError(a);
        }
    });
}
