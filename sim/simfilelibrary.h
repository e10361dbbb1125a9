#pragma once
// The file library of a program card, from the card's side: a store of
// named files, the library version (the current one, and a new one staged
// until the commit), and the protocol-B frames that change them: the version
// write, the file query, the file record in 63-byte pieces and the commit.

#include "simcontrol.h"
#include "simwire.h"

#include <QByteArray>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace sim {

constexpr uint16_t RegLibraryVersionSet = 0x8941;
constexpr uint16_t RegLibraryCommit = 0x8949;
constexpr uint16_t LibraryCommitValue = 0xAA00;
constexpr int LibraryPieceSize = 63;
constexpr int LibraryRecordHeaderSize = 8;

// Status byte of a piece answer.
constexpr uint8_t PieceAccepted = 0x0A;
constexpr uint8_t PieceFlashFailed = 0x0B;
constexpr uint8_t PieceCrcError = 0x0C;
constexpr uint8_t PieceLengthError = 0x0D;

class FileLibrary {
public:
    FileLibrary(char address, const QByteArray& version) : m_address(address), m_current(version) {}

    // A report that belongs to a file record: the record's first piece (its
    // header at this card's address), any 63-byte report while a record is
    // coming in, or a repeat of the last piece of the record stored last
    // (the host missed its answer). The answer payload; nullopt when the
    // report is no piece, and then it goes its usual way. Any other report
    // ends a record still coming in.
    std::optional<QByteArray> OnReport(const QByteArray& payload);

    QByteArray OnVersionWrite(const FrameB& frame);
    QByteArray OnQuery(const FrameB& frame);
    QByteArray OnCommit(const FrameB& frame);

    std::map<QByteArray, QByteArray>& Files() { return m_files; }
    const QByteArray& Current() const { return m_current; }
    const QByteArray& Staged() const { return m_staged; }
    void SetCurrent(const QByteArray& version)
    {
        m_current = version;
        m_staged.clear();
    }
    void AddFailure(const PieceFailure& failure) { m_failures.push_back(failure); }
    bool ignoreConnects = false;
    bool refuseCommits = false;

private:
    QByteArray PieceAnswer(uint8_t status) const;
    QByteArray StartRecord(const QByteArray& piece);
    QByteArray ContinueRecord(const QByteArray& piece);
    // The status a chosen failure gives piece `index` of the file, if one does.
    std::optional<uint8_t> InjectedStatus(int index);

    char m_address;
    std::map<QByteArray, QByteArray> m_files;
    QByteArray m_current;
    QByteArray m_staged;
    std::vector<PieceFailure> m_failures;

    // The name of the last file query: the next record is that file.
    QByteArray m_queried;
    struct Record {
        bool active = false;
        QByteArray name;
        QByteArray bytes;      // the pieces taken so far
        int total = 0;         // record bytes, header included
        uint16_t lengthField = 0;
    } m_record;
    int m_pieceIndex = 0;      // the piece being answered
    // The last piece of the record stored last and its answer, until another report comes.
    QByteArray m_lastPiece;
    QByteArray m_lastAnswer;
};

} // namespace sim
