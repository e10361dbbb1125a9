// Transport: enumeration, open and close, report writes and reads, waits.

#include "devicelink.h"

#include "clock.h"
#include "devicelink_internal.h"
#include "frames.h"
#include "hidport.h"
#include "shell/logger.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

using devlink_detail::Hex;

namespace {

// Only these two vendor and product ID pairs count as matching; every other HID device is passed
// over by the enumeration.
bool IsMatchingDevice(uint16_t vendor, uint16_t product)
{
    return (vendor == 0x10C4 && product == 0x82CD) || (vendor == 0x0483 && product == 0x5720);
}

} // namespace

DeviceLink::DeviceLink() = default;

// The handle is closed before the enumeration list is freed, and the pointer is cleared so the
// object never keeps a freed list.
DeviceLink::~DeviceLink()
{
    CloseDevice();
    hidport::FreeEnumeration(m_hidDeviceInfo);
    m_hidDeviceInfo = nullptr;
}

// ---- enumeration and handle --------------------------------------------------

int DeviceLink::EnumerateMatchingDevices()
{
    // Every slot array is reset before the walk, so a slot beyond the new count keeps no path or
    // report lengths from an earlier enumeration.
    hidport::FreeEnumeration(m_hidDeviceInfo);
    m_hidDeviceInfo = hidport::Enumerate();
    m_listedDevices.clear();
    m_devicePaths.fill(QByteArray());
    m_inputLengths.fill(0);
    m_outputLengths.fill(0);

    for (const hidport::Record& rec : hidport::Records(m_hidDeviceInfo)) {
        // Messages are pumped once per HID record, so the window keeps answering while a long
        // device list is walked.
        PumpMessages();
        try {
            // A record with no path is skipped even when its IDs match, since a slot's path is
            // what OpenSelectedDevice later opens.
            if (!IsMatchingDevice(rec.vendorId, rec.productId) || rec.path.isEmpty()) continue;
            const int k = static_cast<int>(m_listedDevices.size());
            // k is the number of slots filled so far; with MaxSlots 12, the thirteenth matching
            // device (k == 12) is logged and skipped, and so is every later one.
            if (k >= MaxSlots) {
                LOGLINE(QStringLiteral("Error: more than %1 matching devices, %2 not listed")
                            .arg(MaxSlots)
                            .arg(QString::fromLocal8Bit(rec.path)));
                continue;
            }
            const size_t slot = static_cast<size_t>(k);
            m_devicePaths[slot] = rec.path;
            // Report lengths are taken per path now, so selecting slot 0 below needs no further
            // query of the device.
            hidport::ReportLengthsOf(rec.path, &m_inputLengths[slot], &m_outputLengths[slot]);
            // The entry shows the path, then both IDs as four lower-case hex digits, e.g. product
            // 0x5720 as "5720".
            m_listedDevices.append(QStringLiteral("%1 (%2:%3)")
                                       .arg(QString::fromLocal8Bit(rec.path))
                                       .arg(rec.vendorId, 4, 16, QLatin1Char('0'))
                                       .arg(rec.productId, 4, 16, QLatin1Char('0')));
        } catch (const std::exception& e) {
            // An exception from one record is logged and the walk goes on with the next record.
            LOGLINE(QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
        }
    }

    // When nothing matched, m_devicePath and both report lengths keep the values of the previous
    // selection.
    if (!m_listedDevices.isEmpty()) {
        m_devicePath = m_devicePaths[0];
        m_inputReportLength = m_inputLengths[0];
        m_outputReportLength = m_outputLengths[0];
    }
    // The window is told after every enumeration, also when the count is zero.
    DeviceListChanged();
    return static_cast<int>(m_listedDevices.size());
}

void DeviceLink::ClearDeviceList()
{
    // Only the shown list goes; paths, report lengths and the selected path stay as they were.
    m_listedDevices.clear();
    DeviceListChanged();
}

bool DeviceLink::OpenSelectedDevice()
{
    if (InConversation()) {
        // Whatever is plugged is opened and identified afresh once the
        // conversation has returned, never in the middle of it.
        LOGLINE(QStringLiteral("No device opened while a conversation runs"));
        return false;
    }
    CloseDevice();
    // The close above and this open each move the generation on, and the open moves it even when
    // it fails, so any wait that captured the old generation sees the change.
    m_hidDevice = hidport::OpenPath(m_devicePath);
    ++m_deviceGeneration;
    if (!m_hidDevice) {
        // A failed open leaves zero report lengths, so no length of an earlier device outlives it.
        m_inputReportLength = 0;
        m_outputReportLength = 0;
        return false;
    }
    return true;
}

void DeviceLink::CloseDevice()
{
    // Closing with no handle changes nothing, not even the generation, so repeated closes do not
    // look like a device change.
    if (!m_hidDevice) return;
    hidport::Close(m_hidDevice);
    m_hidDevice = nullptr;
    ++m_deviceGeneration;
}

void DeviceLink::ResetHidLibrary()
{
    CloseDevice();
    // The handle is closed before the library exits, since it belongs to the library instance
    // being shut down.
    hidport::Exit();
    hidport::Init();
}

bool DeviceLink::ProbeAfterRemoval()
{
    if (!m_hidDevice) return false;
    // Starts at 2, no answer; each probe overwrites it, so answers to earlier probes do not decide
    // the result.
    int verdict = 2;
    // The probes ask whether the device is still there: a write that fails
    // is an answer, not a reason to retry it for seconds.
    m_writeOnce = true;
    for (int probe = 0; probe < 5; ++probe) {
        PumpMessages();
        LOGLINE(QStringLiteral("发送连接请求9"));
        // A probe whose send fails counts as no answer (2) without waiting for a reply.
        verdict = SendCommand(CmdConnect) ? AwaitAckFast(CmdConnectReply) : 2;
    }
    m_writeOnce = false;
    if (verdict == 0) return true;
    // Any verdict other than 0, a wrong answer (1) included, closes the device and resets the
    // library.
    ResetHidLibrary();
    return false;
}

void DeviceLink::RecoverFromReadFailure()
{
    // The error text is taken before the reset, while the handle it belongs to still exists.
    LOGLINE(QStringLiteral("HID read failed: ") + hidport::LastError(m_hidDevice));
    ResetHidLibrary();
    // The reset closed the handle and moved the generation on, so from here on
    // ConversationDeviceLost makes every write and read of the running conversation fail at once.
    if (InConversation()) {
        // The conversation ends with its own failure first; the window is
        // reset and whatever is plugged is opened once it has returned.
        m_recoveryHeld = true;
        return;
    }
    FinishReadFailureRecovery();
}

void DeviceLink::FinishReadFailureRecovery()
{
    // The selection is forgotten; a new one comes only from the next enumeration.
    m_devicePath.clear();
    m_escInfo.ClearDeviceTexts();
    OnReadFailure();
}

// ---- conversations -------------------------------------------------------------

void DeviceLink::BeginConversation()
{
    // Only the outermost Begin records the generation and clears a held recovery; nested Begins
    // only deepen the count.
    if (m_conversationDepth++ == 0) {
        m_conversationDevice = m_deviceGeneration;
        m_recoveryHeld = false;
    }
}

void DeviceLink::EndConversation()
{
    // An End without a Begin is ignored instead of driving the depth negative; only the End that
    // brings it to zero reports, passing the held flag and clearing it in one step so the next
    // conversation starts without it.
    if (m_conversationDepth == 0 || --m_conversationDepth > 0) return;
    ConversationEnded(std::exchange(m_recoveryHeld, false));
}

bool DeviceLink::ConversationDeviceLost() const
{
    // Always false outside a conversation, so transport calls made outside one are checked only
    // for an open handle.
    return InConversation() && m_deviceGeneration != m_conversationDevice;
}

void DeviceLink::ConversationEnded(bool recover)
{
    // By default the held recovery runs at once; a derived window may override this to run it
    // later.
    if (recover) FinishReadFailureRecovery();
}

// ---- reports -----------------------------------------------------------------

void DeviceLink::ServeEvents()
{
    PumpMessages();
    // The time of serving is kept for the pacing of the next report transfer.
    m_servedAtMs = GetClock().NowMs();
}

template <typename Transfer>
int DeviceLink::Paced(Transfer transfer)
{
    // The generation is captured before the transfer; the pacing callback pumps messages and
    // reports whether it is unchanged, so a handler that closes or reopens the device ends the
    // wait.
    const uint32_t generation = m_deviceGeneration;
    hidport::EventPacing pacing{[this, generation] {
                                    PumpMessages();
                                    return m_deviceGeneration == generation;
                                },
                                m_servedAtMs};
    const int result = transfer(&pacing);
    // Pumps inside the transfer move the pacing's timestamp on; it is copied back so the next wait
    // paces from it.
    m_servedAtMs = pacing.servedAtMs;
    return result;
}

int DeviceLink::WriteReport(const uint8_t* report, int length, int timeoutMs)
{
    hid_device_* const device = m_hidDevice;
    return Paced([&](hidport::EventPacing* pacing) {
        // A negative length becomes zero bytes instead of wrapping to a huge size_t.
        return hidport::WriteTo(device, report, static_cast<size_t>(std::max(length, 0)), timeoutMs, pacing);
    });
}

int DeviceLink::ReadReport(uint8_t* report, int length, uint32_t timeoutMs)
{
    hid_device_* const device = m_hidDevice;
    return Paced([&](hidport::EventPacing* pacing) {
        return hidport::ReadTimeout(device, report, static_cast<size_t>(std::max(length, 0)),
                                    static_cast<int>(std::min<uint32_t>(timeoutMs, 0x7FFFFFFF)), pacing);
    });
}

bool DeviceLink::DeviceWrite(const uint8_t* data, int length, int timeoutMs)
{
    if (!m_hidDevice || ConversationDeviceLost()) return false;
    // With -1, or a limit not below the length, the whole payload is logged; otherwise only that
    // many leading bytes and the total, e.g. a limit of 5 on a 21-byte frame logs five hex bytes
    // then "(21 bytes)", and 0 logs only "(21 bytes)".
    if (m_shownWriteBytes < 0 || m_shownWriteBytes >= length)
        LOGLINE(QStringLiteral("DeviceWrite: ") + Hex(data, std::max(length, 0)));
    else
        LOGLINE(QStringLiteral("DeviceWrite: %1(%2 bytes)")
                    .arg(m_shownWriteBytes > 0 ? Hex(data, m_shownWriteBytes) + QLatin1Char(' ') : QString())
                    .arg(length));
    // The payload follows the report ID and must fit the 65-byte report.
    if (length < 0 || length > ReportSize - 1) return false;
    // Bytes past the payload stay zero up to the report length written below.
    uint8_t report[ReportSize] = {};
    report[0] = OutputReportId(length);
    if (length > 0) std::memcpy(report + 1, data, static_cast<size_t>(length));
    // The device's whole output report length is written, capped at ReportSize; a device whose
    // length is 0 gets nothing written.
    const int reportLength = std::min<int>(m_outputReportLength, ReportSize);
    if (reportLength <= 0) return false;
    return WriteReport(report, reportLength, timeoutMs) > 0;
}

bool DeviceLink::DeviceRead(uint8_t* out, int capacity, int* lengthOut, uint32_t timeoutMs)
{
    if (!m_hidDevice || ConversationDeviceLost()) return false;
    // Differences of the tick count are taken as uint32_t, so the time-out still holds when the
    // counter wraps.
    const uint32_t start = TickCount();
    const int readLength = std::clamp<int>(m_inputReportLength, 0, ReportSize);
    uint8_t report[ReportSize];
    // Only a protocol-B frame with a bad CRC leads to another pass; every other outcome returns.
    while (static_cast<uint32_t>(TickCount() - start) <= timeoutMs) {
        ServeEvents();
        // A handler run by the pump closed it.
        if (!m_hidDevice || ConversationDeviceLost()) return false;
        std::memset(report, 0, sizeof report);
        const int got = ReadReport(report, readLength, timeoutMs);
        // A negative result is a library failure; 0, a time-out, fails at the check below.
        if (got < 0) {
            RecoverFromReadFailure();
            return false;
        }
        // Zero or one byte means a time-out or a report ID without payload.
        if (got <= 1 || got >= ReportSize) return false;

        const int length = InputPayloadLength(report[0]);   // at most 62: inside the report
        LOGLINE(QStringLiteral("DeviceRead: ") + Hex(report, length));
        const uint8_t* payload = report + 1;
        // Protocol A is known by the current header byte first and trailer byte last, protocol B
        // by its marker first.
        if (payload[0] == m_frameHeader && payload[length - 1] == m_frameTrailer) {
            // protocol A; its CRC is the receiver's business
        } else if (payload[0] == ProtocolBMarker) {
            if (!HasValidModbusCrc(payload, length)) continue;   // dropped; read on
        } else {
            return false;
        }
        // A frame larger than capacity, or a null out, is refused whole instead of being cut.
        if (!out || length > capacity) return false;
        std::memcpy(out, payload, static_cast<size_t>(length));
        if (lengthOut) *lengthOut = length;
        return true;
    }
    return false;
}

void DeviceLink::Delay(uint32_t ms)
{
    // Counted in microseconds of the tick counter's clock, so a wait lasts
    // its whole time however far into a millisecond it began.
    Clock& clock = GetClock();
    // 64-bit arithmetic keeps ms × 1000 from overflowing: 5000 ms ends 5,000,000 µs after now.
    const uint64_t endUs = clock.NowUs() + uint64_t{ms} * 1000;
    for (;;) {
        // Events are served before the deadline check, so even Delay(0) pumps once.
        ServeEvents();
        const uint64_t nowUs = clock.NowUs();
        if (nowUs >= endUs) return;
        // One deadline wait a slice: the window answers during long waits.
        clock.SleepUntilUs(std::min(endUs, nowUs + uint64_t{WaitSliceMs} * 1000), nullptr);
    }
}
