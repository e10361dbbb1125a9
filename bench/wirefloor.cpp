#include "wirefloor.h"

#include "devlink/frames.h"

namespace {

constexpr double InfoPauseMs = 500;
constexpr double BlockStartMs = 50;
constexpr double RequestTurnMs = 2;
constexpr double FrameWaitMs = 10;
constexpr double SettingsPauseAMs = 500;
constexpr double WritePauseBMs = 300;
constexpr double SwitchPauseMs = 100;

struct Frame {
    const uint8_t* data = nullptr;
    int length = 0;
    uint8_t operator[](int i) const { return i < length ? data[i] : 0; }
    uint16_t Word(int i) const { return static_cast<uint16_t>((operator[](i) << 8) | operator[](i + 1)); }
};

Frame PayloadOf(const sim::WireReport& r)
{
    Frame f;
    if (r.report.size() > 1) {
        f.data = reinterpret_cast<const uint8_t*>(r.report.constData()) + 1;
        f.length = static_cast<int>(r.report.size()) - 1;
    }
    return f;
}

// A protocol-A data packet on its own marker pair.
bool IsDataPacket(const Frame& f, PacketView* p)
{
    if (f.length < 8) return false;
    const uint8_t header = f[0];
    return ParseDataPacket(f.data, f.length, header, SwapNibbles(header), p);
}

bool IsPagedBlockRegister(uint16_t reg)
{
    return reg == RegDeviceInfo || reg == RegDeviceInfoSecondPage ||
           (reg >= RegParameterImage && reg <= RegParameterImageEnd) ||
           (reg >= RegCurvePoints && reg <= RegCurvePointsEnd);
}

void CountHostReport(const Frame& f, WireFloor& w)
{
    // A protocol-A command frame is shaped like an empty data packet of its
    // command, so only the types the host writes in blocks count as packets.
    PacketView p;
    if (IsDataPacket(f, &p) && (p.type == CmdWriteSettings || p.type == CmdWriteDriver || p.type == CmdWriteFirmware)) {
        // Protocol-A block write: packet 0 starts it, a short packet ends it.
        if (p.seq == 0) {
            ++w.blockWrites;
            w.prescribedMs += BlockStartMs;
        }
        if (p.count < PacketDataSize && p.type == CmdWriteSettings) w.prescribedMs += SettingsPauseAMs;
        return;
    }
    if (f[1] == ProtocolBMarker) {
        const uint8_t function = f[3];
        const uint16_t reg = f.Word(4);
        const bool firstPage = reg == RegDeviceInfo || reg == RegParameterImage || reg == RegCurvePoints;
        if (function == FuncReadRegisters && firstPage) {
            ++w.blockReads;
            w.prescribedMs += BlockStartMs + RequestTurnMs;
            if (reg == RegDeviceInfo) {
                ++w.infoReads;
                w.prescribedMs += InfoPauseMs;
            }
        } else if (function == FuncReadWriteRegisters && (reg == RegSettingsWrite || reg == RegCurvePoints)) {
            ++w.blockWrites;
            w.prescribedMs += BlockStartMs + WritePauseBMs;
        }
        return;
    }
    switch (f[1]) {
    case CmdGetInfo:
        ++w.infoReads;
        w.prescribedMs += InfoPauseMs;
        [[fallthrough]];
    case CmdReadSettings:
    case CmdReadCurvePoints:
        ++w.blockReads;
        w.prescribedMs += BlockStartMs + RequestTurnMs;
        break;
    case CmdSwitchToProtocolB:
        ++w.protocolSwitches;
        w.prescribedMs += SwitchPauseMs;
        break;
    default:
        break;
    }
}

void CountDeviceReport(const Frame& f, WireFloor& w)
{
    PacketView p;
    const bool pageB = f[0] == ProtocolBMarker && f[3] == FuncReadRegisters && IsPagedBlockRegister(f.Word(4));
    const bool packetA = IsDataPacket(f, &p) && (p.type == CmdGetInfo || p.type == CmdGetInfo + 1 ||
                                                 p.type == CmdReadSettings || p.type == CmdReadSettings + 1 ||
                                                 p.type == CmdReadCurvePoints || p.type == CmdReadCurvePoints + 1);
    if (pageB || packetA) {
        ++w.blockFrames;
        w.prescribedMs += FrameWaitMs;
    }
}

} // namespace

WireFloor FloorOf(const std::vector<sim::WireReport>& log, uint32_t latencyMs)
{
    WireFloor w;
    for (const sim::WireReport& r : log) {
        const Frame f = PayloadOf(r);
        if (r.direction == sim::Direction::HostToDevice) {
            ++w.hostReports;
            CountHostReport(f, w);
        } else {
            ++w.deviceReports;
            CountDeviceReport(f, w);
        }
    }
    w.roundTripMs = static_cast<double>(w.deviceReports) * latencyMs;
    return w;
}
