#include "simfilelibrary.h"

#include <algorithm>

namespace sim {

namespace {

uint8_t At(const QByteArray& bytes, int i)
{
    return static_cast<uint8_t>(bytes.at(i));
}

bool IsRecordHeader(const QByteArray& p, char address)
{
    return p.at(0) == address && At(p, 1) == MarkerB && At(p, 2) == 0x04 && At(p, 3) == FuncFileData;
}

} // namespace

std::optional<QByteArray> FileLibrary::OnReport(const QByteArray& payload)
{
    const QByteArray lastPiece = m_lastPiece;
    const QByteArray lastAnswer = m_lastAnswer;
    m_lastPiece.clear();
    m_lastAnswer.clear();
    if (payload.size() != LibraryPieceSize) {
        m_record.active = false;
        return std::nullopt;
    }
    if (!m_record.active) {
        if (IsRecordHeader(payload, m_address)) return StartRecord(payload);
        if (!lastPiece.isEmpty() && payload == lastPiece) {
            m_lastPiece = lastPiece;
            m_lastAnswer = lastAnswer;
            return lastAnswer;
        }
        return std::nullopt;
    }
    // A file query in the middle of a record: the host gave the record up.
    const FrameB b = ParseFrameB(payload);
    if (b.valid && b.address == m_address && b.function == FuncFileQuery) {
        m_record.active = false;
        return std::nullopt;
    }
    return ContinueRecord(payload);
}

QByteArray FileLibrary::PieceAnswer(uint8_t status) const
{
    // [0x66, address, 0x04, 0x44, length field, piece number, status, CRC, 0]:
    // unlike every other answer, one byte follows the CRC.
    QByteArray body = Be16Bytes(static_cast<uint16_t>(m_pieceIndex));
    body.append(static_cast<char>(status));
    return AnswerB(m_address, FuncFileData, m_record.lengthField, body) + QByteArray(1, '\0');
}

std::optional<uint8_t> FileLibrary::InjectedStatus(int index)
{
    for (auto it = m_failures.begin(); it != m_failures.end(); ++it) {
        if (it->piece != index || (!it->file.isEmpty() && it->file != m_record.name)) continue;
        const uint8_t status = it->status;
        if (!it->always) m_failures.erase(it);
        return status;
    }
    return std::nullopt;
}

QByteArray FileLibrary::StartRecord(const QByteArray& piece)
{
    m_record = Record();
    m_record.lengthField = static_cast<uint16_t>((At(piece, 4) << 8) | At(piece, 5));
    m_record.total = m_record.lengthField + LibraryRecordHeaderSize;
    m_record.name = m_queried;
    m_pieceIndex = 0;
    // A record must fill whole pieces, and belongs to the file queried last.
    if (m_record.lengthField == 0 || m_record.total % LibraryPieceSize != 0 || m_queried.isEmpty())
        return PieceAnswer(PieceLengthError);
    if (const auto status = InjectedStatus(0)) return PieceAnswer(*status);
    m_record.active = true;
    return ContinueRecord(piece);
}

QByteArray FileLibrary::ContinueRecord(const QByteArray& piece)
{
    m_pieceIndex = static_cast<int>(m_record.bytes.size()) / LibraryPieceSize;
    if (m_pieceIndex > 0) {
        if (const auto status = InjectedStatus(m_pieceIndex)) {
            // A refused piece is not taken: the host sends it again, or
            // gives the record up after a CRC or length error.
            if (*status == PieceCrcError || *status == PieceLengthError) m_record.active = false;
            return PieceAnswer(*status);
        }
    }
    m_record.bytes.append(piece);
    if (m_record.bytes.size() < m_record.total) return PieceAnswer(PieceAccepted);

    m_record.active = false;
    const uint16_t sent = static_cast<uint16_t>(At(m_record.bytes, 6) | (At(m_record.bytes, 7) << 8));
    const QByteArray content = m_record.bytes.mid(LibraryRecordHeaderSize);
    if (ModbusOf(content, static_cast<int>(content.size())) != sent) return PieceAnswer(PieceCrcError);
    m_files[m_record.name] = content;
    m_queried.clear();
    m_lastPiece = piece;
    m_lastAnswer = PieceAnswer(PieceAccepted);
    return m_lastAnswer;
}

QByteArray FileLibrary::OnVersionWrite(const FrameB& f)
{
    if (f.reg != RegLibraryVersionSet || f.value != 8 || f.data.size() < 17 || At(f.data, 0) != 16)
        return ErrorAnswerB(m_address, f.reg, ErrIllegalAddress);
    QByteArray text = f.data.mid(1, 16);
    const qsizetype end = text.indexOf('\0');
    if (end >= 0) text.truncate(end);
    m_staged = text;
    return AnswerB(m_address, FuncWriteMany, f.reg, Be16Bytes(f.value));
}

QByteArray FileLibrary::OnQuery(const FrameB& f)
{
    // The name fills the frame from byte 6 on, blanks after it.
    QByteArray name = f.data;
    while (!name.isEmpty() && name.back() == ' ') name.chop(1);
    m_queried = name;
    const bool present = !name.isEmpty() && m_files.count(name) > 0;
    // [0x66, address, 0x04, 0x43, 0x00, present, 0x00, 0x37, CRC]
    return AnswerB(m_address, FuncFileQuery, present ? 1 : 0, Be16Bytes(f.reg));
}

QByteArray FileLibrary::OnCommit(const FrameB& f)
{
    if (f.value != LibraryCommitValue) return ErrorAnswerB(m_address, f.reg, ErrIllegalValue);
    // A card that cannot make the staged version current keeps it staged.
    if (refuseCommits) return ErrorAnswerB(m_address, f.reg, ErrDeviceFailure);
    // Nothing staged: there is nothing to make current.
    if (m_staged.isEmpty()) return ErrorAnswerB(m_address, f.reg, ErrIllegalValue);
    m_current = m_staged;
    m_staged.clear();
    return AnswerB(m_address, FuncWrite, f.reg, Be16Bytes(f.value));
}

} // namespace sim
