// The program card's file library: a file record written piece by piece.

#include "devicelink.h"

#include "devicelink_internal.h"
#include "frames.h"

using devlink_detail::ShownBytes;

namespace {

constexpr int PieceWriteTimeoutMs = 150;
constexpr int PieceStatusTimeoutMs = 4000;
constexpr uint32_t PiecePauseMs = 20;
// The failure count may pass this while pieces are sent (more than at file level).
constexpr int MaxPieceFailures = 19;

} // namespace

DeviceLink::RecordOutcome DeviceLink::SendFileRecord(const QByteArray& record, int& failures)
{
    const int pieces = RecordPieceCount(record);
    if (pieces == 0) {   // nothing the card could take
        ++failures;
        return RecordOutcome::Abandoned;
    }
    m_busState = BusFileData;
    for (int j = 0; j < pieces;) {
        PumpMessages();
        if (failures > MaxPieceFailures || !m_connected || !m_hSending) {
            m_connected = false;
            return RecordOutcome::Stopped;
        }
        const QByteArray piece = RecordPiece(record, j);
        bool written = false;
        {
            // The first piece's header (length and CRC) is shown; file bytes never are.
            const ShownBytes shown(m_shownWriteBytes, j == 0 ? RecordHeaderSize : 0);
            written = DeviceWrite(reinterpret_cast<const uint8_t*>(piece.constData()), RecordPieceSize, PieceWriteTimeoutMs);
        }
        if (!written) {
            ++failures;
            continue;
        }
        switch (AwaitPacketStatus(PieceStatusTimeoutMs)) {
        case 10:
            failures = 0;
            if (++j < pieces) Delay(PiecePauseMs);
            break;
        case 12:
        case 13:
            ++failures;
            return RecordOutcome::Abandoned;
        default:
            ++failures;
            break;
        }
    }
    return RecordOutcome::Sent;
}
