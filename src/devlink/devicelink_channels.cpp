// The link adapter's channels: the scan command, the channel selection and
// the receiver tool's Modbus reports.

#include "devicelink.h"

#include "devicelink_internal.h"
#include "frames.h"
#include "hidport.h"
#include "shell/logger.h"

#include <algorithm>
#include <cstring>

using devlink_detail::Hex;

namespace {

constexpr int MaxSelectionMisses = 6;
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

DeviceLink::ChannelSelection DeviceLink::SelectChannel(uint8_t channel, int acknowledgements)
{
    bool unanswered = false;   // a selection of this call went out and got no acknowledgement
    int acknowledged = 0;      // selections acknowledged in a row
    for (int misses = 0; misses < MaxSelectionMisses;) {
        PumpMessages();
        if (!IsDeviceListed() || !IsDeviceOpen()) return ChannelSelection::NoDevice;
        if (!SendLinkCommand(CmdSelectChannel, channel)) {
            ++misses;
            continue;
        }
        if (AwaitAckFast(CmdAck) != 0) {
            unanswered = true;
            acknowledged = 0;
            ++misses;
            continue;
        }
        if (m_selectionAckOwed) {
            // Taken for the late one; this selection's own may be the one
            // still to come.
            m_selectionAckOwed = false;
            unanswered = true;
            acknowledged = 0;
            ++misses;
            LOGLINE(QStringLiteral("Channel %1: an acknowledgement owed to an earlier selection passed over").arg(channel));
            continue;
        }
        m_selectionAckOwed = unanswered;
        if (++acknowledged >= acknowledgements) return ChannelSelection::Acknowledged;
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
