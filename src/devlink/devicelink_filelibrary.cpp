// The program card's file library: which request an answer belongs to, the
// answers dropped before each request, and a file record written piece by
// piece.

#include "devicelink.h"

#include "devicelink_internal.h"
#include "frames.h"

#include <algorithm>

using devlink_detail::Hex;
using devlink_detail::MaxPassedOverAnswers;
using devlink_detail::ShownBytes;

namespace {

constexpr int PieceWriteTimeoutMs = 150;
constexpr int PieceStatusTimeoutMs = 4000;
constexpr uint32_t PiecePauseMs = 20;
// The failure count may pass this while pieces are sent (more than at file level).
constexpr int MaxPieceFailures = 19;

void Lower(int& count) { count = std::max(count - 1, 0); }

} // namespace

DeviceLink::CardAnswer DeviceLink::KindOfCardAnswer(const Answer& a) const
{
    if (IsEcho(a, CmdConnectReply)) return CardAnswer::Connect;
    if (!a.IsProtocolB()) return CardAnswer::Other;
    if (a.Function() == FuncFileQuery) return CardAnswer::Query;
    if (a.Function() == FuncFileData) return CardAnswer::Piece;
    // The other answers, error answers included, carry their request's register.
    switch (a.Register()) {
    case RegCapabilities: return CardAnswer::Connect;
    case RegFileLibraryVersionSet: return CardAnswer::Version;
    case RegFileLibraryCommit: return CardAnswer::Commit;
    default: return CardAnswer::Other;
    }
}

bool DeviceLink::NoteCardAnswer(const Answer& a, CardAnswer awaited)
{
    const CardAnswer kind = KindOfCardAnswer(a);
    int* owed = kind == CardAnswer::Query ? &m_cardLedger.queries : kind == CardAnswer::Piece ? &m_cardLedger.pieces : nullptr;
    if (owed && *owed == 0) {
        ++m_cardLedger.unowed;
        LOGLINE(QStringLiteral("An answer no request was owed: ") + Hex(a.data(), a.length));
    }
    if (owed) Lower(*owed);
    if (kind == awaited || kind == CardAnswer::Other) return false;
    LOGLINE(QStringLiteral("Late answer passed over: ") + Hex(a.data(), a.length));
    return true;
}

bool DeviceLink::DropCardAnswers()
{
    Answer a;
    bool recordRefused = false;
    // Bounded: a card that keeps talking must not hold the transfer here.
    for (int i = 0; i < MaxPassedOverAnswers && m_hidDevice; ++i) {
        a.bytes.fill(0);
        a.length = 0;
        if (!DeviceRead(a.bytes.data(), static_cast<int>(a.bytes.size()), &a.length, 0)) break;
        NoteCardAnswer(a, CardAnswer::Other);
        if (KindOfCardAnswer(a) == CardAnswer::Piece && (a[8] == 0x0C || a[8] == 0x0D)) recordRefused = true;
    }
    return recordRefused;
}

bool DeviceLink::SendCardQuery(const QByteArray& name)
{
    DropCardAnswers();
    if (!QueryCardFile(static_cast<int>(name.size()), reinterpret_cast<const uint8_t*>(name.constData()))) return false;
    ++m_cardLedger.queries;
    return true;
}

// The last piece was answered "accepted" while statuses of earlier pieces
// were still due: that answer may be one of theirs. The statuses still due
// are awaited as long as one status is: when they all come and all accept,
// every answer since was "accepted", the last piece's own among them; a
// refusal among them ends the record. Those that do not come are taken as
// lost, and the card is asked again.
DeviceLink::RecordOutcome DeviceLink::SettleLastPiece(int& failures)
{
    // The statuses awaited now are the earlier pieces'.
    m_awaitedPiece.number = -1;
    while (m_cardLedger.pieces > 0) {
        switch (AwaitPacketStatus(PieceStatusTimeoutMs)) {
        case 10:
            break;
        case 2:
            LOGLINE(QStringLiteral("Last piece accepted while an earlier piece's status was due: not taken as sent"));
            m_cardLedger.pieces = 0;
            return RecordOutcome::Unconfirmed;
        default:
            ++failures;
            return RecordOutcome::Abandoned;
        }
    }
    return RecordOutcome::Sent;
}

DeviceLink::RecordOutcome DeviceLink::SendFileRecord(const QByteArray& record, int& failures)
{
    const int pieces = RecordPieceCount(record);
    if (pieces == 0) {   // nothing the card could take
        ++failures;
        return RecordOutcome::Abandoned;
    }
    m_busState = BusFileData;
    struct Awaiting {
        AwaitedPiece& piece;
        ~Awaiting() { piece = AwaitedPiece(); }
    };
    const Awaiting awaiting{m_awaitedPiece};
    m_awaitedPiece.lengthField = static_cast<uint16_t>((static_cast<uint8_t>(record.at(4)) << 8) | static_cast<uint8_t>(record.at(5)));
    for (int j = 0; j < pieces;) {
        PumpMessages();
        if (failures > MaxPieceFailures || !m_connected || !m_hSending) {
            m_connected = false;
            return RecordOutcome::Stopped;
        }
        const QByteArray piece = RecordPiece(record, j);
        // A refusal that comes after another status was taken for its piece
        // (a late one) still ends the record: the card has dropped it.
        if (DropCardAnswers() && j > 0) {
            LOGLINE(QStringLiteral("The card refused the record in a status read late: the record is abandoned"));
            ++failures;
            return RecordOutcome::Abandoned;
        }
        // A status still to come for an earlier piece may be read in place
        // of this one's: pieces carry no number.
        const bool earlierStatusDue = m_cardLedger.pieces > 0;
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
        ++m_cardLedger.pieces;
        m_awaitedPiece.number = j;
        switch (AwaitPacketStatus(PieceStatusTimeoutMs)) {
        case 10:
            failures = 0;
            if (++j < pieces) {
                Delay(PiecePauseMs);
            } else if (earlierStatusDue) {
                return SettleLastPiece(failures);
            }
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
