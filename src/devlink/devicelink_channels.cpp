// The link adapter's channels: the scan command, the channel selection and
// the receiver tool's Modbus reports.

#include "devicelink.h"

#include "clock.h"
#include "devicelink_internal.h"
#include "frames.h"
#include "hidport.h"
#include "shell/logger.h"

#include <algorithm>
#include <cstring>

using devlink_detail::Hex;

namespace {

constexpr int MaxSelectionMisses = 6;
// Selections in a row, each followed by an acknowledgement, that confirm a
// channel: one copy of an earlier acknowledgement cannot make two.
constexpr int ConfirmingSelections = 2;
// How long after a selection that went unanswered its acknowledgement may
// still come.
constexpr uint64_t LateAckWindowMs = 1200;
// The read that shows the input quiet, as long as a quick answer's read.
constexpr uint32_t SettleReadMs = 15;
// Bounds on the reads that empty or settle the input: a device that keeps
// talking must not hold the selection.
constexpr int MaxDrainedReports = 64;
constexpr int MaxSettleReads = 32;
constexpr int ChannelReportTimeoutMs = 300;
constexpr uint32_t ChannelAnswerTimeoutMs = 150;

const uint8_t* Bytes(const QByteArray& a) { return reinterpret_cast<const uint8_t*>(a.constData()); }

} // namespace

int DeviceLink::SendScanCommand()
{
    if (!IsDeviceListed()) return 0;
    // The adapter answers 17 itself and only in protocol A, so a controller
    // that speaks protocol B must not turn it into a request of its own.
    return WriteFrame(CommandFrame(m_frameHeader, CmdScanChannels, ScanFlag(), m_frameTrailer));
}

bool DeviceLink::OpenDeviceOnTheBus()
{
    if (!m_hidDevice || m_devicePath.isEmpty()) return false;
    hid_device_info* list = hidport::Enumerate();
    bool listed = false;
    for (const hidport::Record& rec : hidport::Records(list)) listed = listed || rec.path == m_devicePath;
    hidport::FreeEnumeration(list);
    return listed;
}

DeviceLink::ChannelSelection DeviceLink::SelectChannel(uint8_t channel)
{
    // An acknowledgement names no channel, so whose it is can only be told
    // by counting: since the input was last emptied, `sent` selections went
    // out and `acks` acknowledgements came. More acknowledgements than
    // selections means one of them is a copy or a stray from before, and any
    // of those taken so far may have been it: the count starts again.
    enum class Heard { Nothing, Ack, Other, Gone };
    // One report read as it comes (a receiver's answer or a frame on another
    // pair is seen too, and dropped).
    auto hear = [&](uint32_t timeoutMs, const QString& what) {
        ServeEvents();
        if (!m_hidDevice || ConversationDeviceLost()) return Heard::Gone;
        uint8_t report[ReportSize] = {};
        const int got = ReadReport(report, std::clamp<int>(m_inputReportLength, 0, ReportSize), timeoutMs);
        if (got < 0) {
            RecoverFromReadFailure();
            return Heard::Gone;
        }
        // A handler served during the wait may have closed the device.
        if (!m_hidDevice || ConversationDeviceLost()) return Heard::Gone;
        if (got == 0) return Heard::Nothing;
        const int length = std::min(got, ReportSize) - 1;
        if (IsShortFrame(report + 1, length, m_frameHeader, CmdAck, m_frameTrailer)) return Heard::Ack;
        LOGLINE(QStringLiteral("Channel %1: %2 dropped: ").arg(channel).arg(what) + Hex(report, std::min(got, ReportSize)));
        return Heard::Other;
    };

    int misses = 0;
    int sent = 0;
    int acks = 0;
    int inRow = 0;                 // selections in a row each followed by an acknowledgement
    uint64_t unansweredAtMs = 0;   // when the last selection that got none went out

    // After the confirming selection: the acknowledgements still owed (lost,
    // or late) are awaited for a while, then the input must stay quiet, so
    // that none is left to be read in place of the next answer.
    enum class Settled { Quiet, Excess, Restless, Gone };
    auto settle = [&] {
        const uint64_t owedUntilMs = unansweredAtMs + LateAckWindowMs;
        for (int reads = 0; acks < sent && reads < MaxSettleReads; ++reads) {
            const uint64_t now = GetClock().NowMs();
            if (now >= owedUntilMs) break;
            const Heard h = hear(static_cast<uint32_t>(owedUntilMs - now), QStringLiteral("answer"));
            if (h == Heard::Gone) return Settled::Gone;
            if (h == Heard::Ack) ++acks;
        }
        for (int reads = 0; reads < MaxSettleReads; ++reads) {
            const Heard h = hear(SettleReadMs, QStringLiteral("answer"));
            if (h == Heard::Gone) return Settled::Gone;
            if (h == Heard::Nothing) return Settled::Quiet;
            if (h == Heard::Ack && ++acks > sent) return Settled::Excess;
        }
        return Settled::Restless;
    };

    bool drain = true;
    while (misses < MaxSelectionMisses) {
        PumpMessages();
        if (!IsDeviceListed() || !IsDeviceOpen()) return ChannelSelection::NoDevice;
        if (drain) {
            // Whatever is waiting answers nothing of this selection.
            for (int i = 0; i < MaxDrainedReports; ++i) {
                const Heard h = hear(0, QStringLiteral("unowed answer"));
                if (h == Heard::Ack) LOGLINE(QStringLiteral("Channel %1: unowed acknowledgement dropped").arg(channel));
                if (h == Heard::Nothing || h == Heard::Gone) break;
            }
            sent = acks = inRow = 0;
            drain = false;
        }
        const uint64_t sentAtMs = GetClock().NowMs();
        if (!SendLinkCommand(CmdSelectChannel, channel)) {
            ++misses;
            inRow = 0;
            continue;
        }
        ++sent;
        if (AwaitAckFast(CmdAck) != 0) {
            ++misses;
            inRow = 0;
            unansweredAtMs = sentAtMs;
            continue;
        }
        ++acks;
        if (++inRow < ConfirmingSelections) continue;
        const Settled settled = settle();
        if (settled == Settled::Quiet) return ChannelSelection::Acknowledged;
        // Any acknowledgement taken may have been the copy: a miss, and the
        // count starts again from an empty input.
        ++misses;
        drain = true;
        if (settled == Settled::Excess)
            LOGLINE(QStringLiteral("Channel %1: more acknowledgements than selections").arg(channel));
        else if (settled == Settled::Restless)
            LOGLINE(QStringLiteral("Channel %1: the input does not settle").arg(channel));
    }
    LOGLINE(QStringLiteral("Channel %1 not acknowledged after %2 tries").arg(channel).arg(MaxSelectionMisses));
    return ChannelSelection::Unacknowledged;
}

bool DeviceLink::WriteChannelReport(const uint8_t* frame, int length)
{
    if (!m_hidDevice) return false;
    const QByteArray report =
        ChannelToolReport(frame && length > 0 ? QByteArray(reinterpret_cast<const char*>(frame), length) : QByteArray());
    if (report.isEmpty()) return false;
    LOGLINE(QStringLiteral("WriteChannelReport: ") + Hex(Bytes(report), static_cast<int>(report.size())));
    // A device whose output report is shorter than the tool's would cut the frame.
    const int reportLength = std::min<int>(m_outputReportLength, ReportSize);
    if (reportLength < report.size()) return false;
    uint8_t buffer[ReportSize] = {};
    std::memcpy(buffer, report.constData(), static_cast<size_t>(report.size()));
    return WriteReport(buffer, reportLength, ChannelReportTimeoutMs) > 0;
}

bool DeviceLink::ReadChannelReport(uint8_t* out, int capacity, uint32_t timeoutMs)
{
    if (!m_hidDevice) return false;
    PumpMessages();
    if (!m_hidDevice) return false;   // a handler run by the pump closed it
    uint8_t report[ReportSize] = {};
    const int readLength = std::clamp<int>(m_inputReportLength, 0, ReportSize);
    const int got = ReadReport(report, readLength, timeoutMs);
    if (got < 0) {
        LOGLINE(QStringLiteral("ReadChannelReport: ") + hidport::LastError(m_hidDevice));
        return false;
    }
    LOGLINE(QStringLiteral("ReadChannelReport: ") + Hex(report, std::min(got, ReportSize)));
    const QByteArray answer = ChannelToolAnswer(report, got);
    if (answer.isEmpty() || !out || capacity < answer.size()) return false;
    std::memcpy(out, answer.constData(), static_cast<size_t>(answer.size()));
    return true;
}

bool DeviceLink::SendChannelFrame(uint8_t channel, const QByteArray& frame)
{
    if (SelectChannel(channel) != ChannelSelection::Acknowledged) return false;
    return WriteChannelReport(Bytes(frame), static_cast<int>(frame.size()));
}

std::optional<ChannelRegisters> DeviceLink::ReadReceiverChannel(uint8_t channel)
{
    if (!SendChannelFrame(channel, ReadChannelRegisters())) return std::nullopt;
    uint8_t answer[ChannelToolAnswerSize] = {};
    if (!ReadChannelReport(answer, ChannelToolAnswerSize, ChannelAnswerTimeoutMs)) return std::nullopt;
    return ParseChannelRegisters(QByteArray(reinterpret_cast<const char*>(answer), ChannelToolAnswerSize));
}

bool DeviceLink::WriteReceiverChannel(uint8_t channel, const ChannelRegisters& registers)
{
    if (!SendChannelFrame(channel, WriteChannelRegisters(registers))) return false;
    uint8_t answer[ChannelToolAnswerSize] = {};
    if (!ReadChannelReport(answer, ChannelToolAnswerSize, ChannelAnswerTimeoutMs)) return false;
    return IsChannelWriteAnswer(QByteArray(reinterpret_cast<const char*>(answer), ChannelToolAnswerSize));
}
