#include "wirefloor.h"

#include "devlink/frames.h"

#include <QByteArray>

#include <algorithm>

namespace {

constexpr double SetUpInfoPauseMs = 500;
constexpr double BlockStartMs = 50;
constexpr double RequestTurnMs = 2;
constexpr double FrameWaitMs = 10;
constexpr double SwitchPauseMs = 100;
// A protocol-A write's pause after its last packet, by command.
constexpr double SettingsPauseAMs = 500;
constexpr double DriverPauseMs = 500;
constexpr double FirmwarePauseMs = 300;
constexpr double WritePauseBMs = 300;
// Probes: the set-up's loop of ten, and the waits of the programming cycles.
constexpr uint32_t ProbeReadMs = 15;
constexpr double ProbeTurnMs = 150;
constexpr int ProbesPerLoop = 10;
constexpr double CycleWaitMs = 50;
constexpr double RestartProbeWaitMs = 100;
constexpr uint32_t MaxValuesReadMs = 150;
// The bootloader transfer.
constexpr double BootAfterStartMs = 10;
constexpr double BootPieceWaitMs = 20;
constexpr double BootBeforeEndMs = 10;
constexpr double BootAfterLastBlockMs = 300;
// A receiver that finds nothing: three reads run out, each followed by a pause.
constexpr int ReadsUntilNoAnswer = 3;
constexpr double FailedReadPauseMs = 5;
constexpr uint32_t DropReadMs = 50;

constexpr double EmptyReadsMs(uint32_t readMs) { return ReadsUntilNoAnswer * (readMs + FailedReadPauseMs); }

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

bool IsProtocolBRequest(const Frame& f, uint8_t function, uint16_t reg)
{
    return f[1] == ProtocolBMarker && f[3] == function && f.Word(4) == reg;
}

// The connection probe of either protocol: command 0, or a read of the capability register.
bool IsProbe(const Frame& f)
{
    return (f.length >= 4 && f[1] == CmdConnect && f[2] == 0xFF) || IsProtocolBRequest(f, FuncReadRegisters, RegCapabilities);
}

class FloorCounter {
public:
    FloorCounter(uint32_t latencyMs, InfoPause infoPause) : m_latencyMs(latencyMs), m_infoPause(infoPause) {}

    void Host(const sim::WireReport& r)
    {
        ++w.hostReports;
        // The pieces of a bootloader data frame after its first carry only image bytes.
        if (m_piecesLeft > 0) {
            --m_piecesLeft;
            return;
        }
        EndProbe();
        const Frame f = PayloadOf(r);
        const bool probe = IsProbe(f);
        if (probe) {
            Probe(r.report);
        } else if (!Bootloader(f)) {
            m_inBootloader = false;
            Other(f);
        }
        m_lastWasProbe = probe;
    }

    void Device(const sim::WireReport& r)
    {
        ++w.deviceReports;
        m_probeAnswered = true;
        const Frame f = PayloadOf(r);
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

    WireFloor Done()
    {
        EndProbe();
        w.roundTripMs = static_cast<double>(w.deviceReports) * m_latencyMs;
        return w;
    }

private:
    // The probe before this host report went unanswered: its reads ran out.
    void EndProbe()
    {
        if (!m_probePending) return;
        m_probePending = false;
        if (m_probeAnswered) {
            m_unansweredRun = 0;
            return;
        }
        ++w.unansweredProbes;
        w.prescribedMs += EmptyReadsMs(ProbeReadMs);
        m_unansweredRun = m_lastProbe == m_unansweredFrame ? m_unansweredRun + 1 : 1;
        m_unansweredFrame = m_lastProbe;
    }

    void Probe(const QByteArray& report)
    {
        // The probe loop waits between its turns, not before its first.
        if (m_unansweredRun > 0 && report == m_unansweredFrame && m_unansweredRun % ProbesPerLoop != 0)
            w.prescribedMs += ProbeTurnMs;
        if (m_driverWritten) ++m_probesAfterDriver;
        m_lastProbe = report;
        m_probePending = true;
        m_probeAnswered = false;
    }

    // A bootloader frame; false for any other.
    bool Bootloader(const Frame& f)
    {
        if (f[1] != ProtocolBMarker) return false;
        const uint8_t function = f[3];
        if (function == FuncWriteRegister && f.Word(4) == RegBootloader) {
            // The first enter frame starts the transfer; later ones are its attempts.
            if (!m_inBootloader) {
                m_inBootloader = true;
                m_tailCounted = false;
                w.prescribedMs += BlockStartMs + EmptyReadsMs(DropReadMs);
                if (m_lastWasProbe) w.prescribedMs += CycleWaitMs;
            }
            return true;
        }
        if (!m_inBootloader) return false;
        if (function == FuncBlockControl) {
            if (f[9] == 0) {
                ++w.bootBlocks;
                w.prescribedMs += BootAfterStartMs;
            }
            return true;
        }
        if (function == FuncBlockData) {
            const int pieces = (f.Word(6) + 10 + BootPieceSize - 1) / BootPieceSize;
            m_piecesLeft = pieces - 1;
            w.prescribedMs += BootPieceWaitMs * (pieces - 1) + BootBeforeEndMs;
            return true;
        }
        if (function == FuncWriteRegisters && f.Word(4) == RegImageTail) {
            if (!m_tailCounted) w.prescribedMs += BootAfterLastBlockMs;
            m_tailCounted = true;
            return true;
        }
        return false;
    }

    void Other(const Frame& f)
    {
        // A protocol-A command frame is shaped like an empty data packet of its
        // command, so only the types the host writes in blocks count as packets.
        PacketView p;
        if (IsDataPacket(f, &p) && (p.type == CmdWriteSettings || p.type == CmdWriteDriver || p.type == CmdWriteFirmware)) {
            // Protocol-A block write: packet 0 starts it, a short packet ends it.
            if (p.seq == 0) {
                BlockWrite();
                if (p.type == CmdWriteDriver && m_lastWasProbe) w.prescribedMs += CycleWaitMs;
                if (p.type == CmdWriteFirmware && m_driverWritten) {
                    // The last probe before it is the firmware cycle's own.
                    w.prescribedMs += RestartProbeWaitMs * std::max(0, m_probesAfterDriver - 1);
                    m_driverWritten = false;
                }
            }
            if (p.count < PacketDataSize) {
                w.prescribedMs += p.type == CmdWriteSettings ? SettingsPauseAMs
                                  : p.type == CmdWriteDriver ? DriverPauseMs
                                                             : FirmwarePauseMs;
                if (p.type == CmdWriteDriver) {
                    m_driverWritten = true;
                    m_probesAfterDriver = 0;
                }
            }
            return;
        }
        if (f[1] == ProtocolBMarker) {
            const uint8_t function = f[3];
            const uint16_t reg = f.Word(4);
            if (function == FuncReadRegisters && (reg == RegDeviceInfo || reg == RegParameterImage || reg == RegCurvePoints)) {
                BlockRead(reg == RegDeviceInfo);
            } else if (function == FuncReadRegisters && reg == RegMaxValues) {
                w.prescribedMs += EmptyReadsMs(MaxValuesReadMs);
            } else if (function == FuncReadWriteRegisters && (reg == RegSettingsWrite || reg == RegCurvePoints)) {
                BlockWrite();
                w.prescribedMs += WritePauseBMs;
            }
            return;
        }
        switch (f[1]) {
        case CmdGetInfo:
            BlockRead(true);
            break;
        case CmdReadSettings:
        case CmdReadCurvePoints:
            BlockRead(false);
            break;
        case CmdReadMaxValues:
            w.prescribedMs += EmptyReadsMs(MaxValuesReadMs);
            break;
        case CmdSwitchToProtocolB:
            ++w.protocolSwitches;
            w.prescribedMs += SwitchPauseMs;
            break;
        default:
            break;
        }
    }

    // The start of a block read: its pause, the two reads for stale connect
    // answers and the first request turn.
    void BlockRead(bool information)
    {
        ++w.blockReads;
        w.prescribedMs += BlockStartMs + 2 * EmptyReadsMs(DropReadMs) + RequestTurnMs;
        if (information) {
            ++w.infoReads;
            if (m_infoPause == InfoPause::Counted) w.prescribedMs += SetUpInfoPauseMs;
        }
    }

    // The start of a block write: its pause and the read for a stale connect answer.
    void BlockWrite()
    {
        ++w.blockWrites;
        w.prescribedMs += BlockStartMs + EmptyReadsMs(DropReadMs);
    }

    WireFloor w;
    const uint32_t m_latencyMs;
    const InfoPause m_infoPause;
    int m_piecesLeft = 0;
    bool m_inBootloader = false;
    bool m_tailCounted = false;
    bool m_lastWasProbe = false;
    bool m_probePending = false;
    bool m_probeAnswered = false;
    QByteArray m_lastProbe;
    QByteArray m_unansweredFrame;
    int m_unansweredRun = 0;
    bool m_driverWritten = false;
    int m_probesAfterDriver = 0;
};

} // namespace

WireFloor FloorOf(const std::vector<sim::WireReport>& log, uint32_t latencyMs, InfoPause infoPause)
{
    FloorCounter counter(latencyMs, infoPause);
    for (const sim::WireReport& r : log) {
        if (r.direction == sim::Direction::HostToDevice)
            counter.Host(r);
        else
            counter.Device(r);
    }
    return counter.Done();
}
