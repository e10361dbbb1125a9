// Command senders of both frame protocols.

#include "devicelink.h"

#include "clock.h"
#include "frames.h"
#include "shell/logger.h"

namespace {

// Commands are turned into frames by the frames.h builders and written through WriteFrame, which
// returns 1 on success and 0 on failure. SendCommand picks the protocol-A or protocol-B form from
// m_protocolA. Every protocol-B sender sets m_busState before writing, even if the write then
// fails, so that the receivers judge the next answer against the request just sent.
const uint8_t* Bytes(const QByteArray& a) { return reinterpret_cast<const uint8_t*>(a.constData()); }

constexpr int WriteTimeoutMs = 150;
constexpr int MaxWriteTries = 10;
constexpr uint32_t WriteRetryWindowMs = 1500;

} // namespace

int DeviceLink::WriteFrame(const uint8_t* frame, int length)
{
    // Without a connection, or when m_writeOnce is set, only a single write is tried.
    if (!m_connected || m_writeOnce) return DeviceWrite(frame, length, WriteTimeoutMs) ? 1 : 0;

    // A valid connection is worth a few retries: the adapter may be busy.
    const uint32_t first = TickCount();
    for (int failed = 0;;) {
        PumpMessages();
        if (DeviceWrite(frame, length, WriteTimeoutMs)) return 1;
        ++failed;
        if (!m_hidDevice || DeviceNoticePending()) return 0;   // nothing left to retry on
        // Retrying ends at whichever comes first: ten failures or 1500 ms since the first try.
        if (failed >= MaxWriteTries || static_cast<uint32_t>(TickCount() - first) > WriteRetryWindowMs) return 0;
        Delay(WriteTimeoutMs);
    }
}

int DeviceLink::WriteFrame(const QByteArray& frame)
{
    return WriteFrame(Bytes(frame), static_cast<int>(frame.size()));
}

uint8_t DeviceLink::ModeByte() const
{
    // While reading or scanning, the mode byte is 0xFF.
    if (m_reading || IsScanning()) return 0xFF;
    // Without a mode selector the device's first mode is meant.
    const int index = ModeSelectorIndex();
    return index < 0 ? 0 : static_cast<uint8_t>(index);
}

uint8_t DeviceLink::ScanFlag() const
{
    return IsScanning() && CheckedDevice() == DeviceKind::Travobus4 ? 1 : 0;
}

int DeviceLink::SendCommand(uint8_t command)
{
    if (!IsDeviceListed()) return 0;
    return m_protocolA ? SendCommandA(command) : SendCommandB(command);
}

int DeviceLink::SendCommandA(uint8_t command)
{
    return WriteFrame(ProtocolAFrameFor(command, m_frameHeader, m_frameTrailer, m_escInfo.model, ModeByte(), ScanFlag()));
}

int DeviceLink::SendCommandB(uint8_t command)
{
    const auto spec = RegisterRequestFor(command);
    if (!spec) {
        // No protocol-B request exists for it: nothing is sent.
        LOGLINE(QStringLiteral("SendCommandB: no request for command %1").arg(command));
        return 0;
    }
    m_busState = spec->busState;
    // Paged registers are shifted by m_registerOffset, so a base of 0x1000 with an offset of 64
    // addresses 0x1040.
    const uint16_t reg = static_cast<uint16_t>(spec->reg + (spec->paged ? m_registerOffset : 0));
    return WriteFrame(RegisterRequest(m_deviceAddress, spec->function, reg, spec->value));
}

int DeviceLink::SendLinkCommand(uint8_t command, uint8_t argument)
{
    if (!IsDeviceListed()) return 0;
    return WriteFrame(LinkFrameFor(command, argument, m_frameHeader, m_frameTrailer, CheckedDevice()));
}

int DeviceLink::WriteFileLibraryVersion(int length, const uint8_t* text)
{
    m_busState = BusLibraryVersionSet;
    return WriteFrame(LibraryVersionWrite(m_deviceAddress, text, length));
}

int DeviceLink::QueryCardFile(int length, const uint8_t* fileName)
{
    m_busState = BusFileQuery;
    return WriteFrame(FileQuery(m_deviceAddress, fileName, length));
}
