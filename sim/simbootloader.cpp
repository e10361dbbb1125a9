/*
 * Simulates a protocol-B bootloader. A write of 0x5500 to the enter register opens a transfer.
 * Each block then takes a start frame, a data frame that may arrive over several reports, and an
 * end frame that is judged and answered with a status, which the overrides can replace. Accepted
 * blocks land in the staging image at 1024 × block, and a tail frame carrying the image's last 16
 * bytes commits staging to flash. m_needed and m_frame carry the data frame across reports between
 * a block's start and its end.
 */
#include "simbootloader.h"

#include "simwire.h"

#include <algorithm>

namespace sim {

namespace {

constexpr uint8_t FuncBlock = 0x41;
constexpr uint8_t FuncBlockData = 0x42;
constexpr uint16_t RegEnter = 0x2AF8;
constexpr uint16_t RegTail = 0x2AF9;
constexpr int MaxBlock = 1024;

uint8_t At(const QByteArray& p, int i) { return static_cast<uint8_t>(p.at(i)); }
uint16_t Be16(const QByteArray& p, int i) { return static_cast<uint16_t>((At(p, i) << 8) | At(p, i + 1)); }
uint16_t Le16(const QByteArray& p, int i) { return static_cast<uint16_t>(At(p, i) | (At(p, i + 1) << 8)); }

bool CrcOk(const QByteArray& p, int length)
{
    // The CRC over the first length − 2 bytes must equal the little-endian word stored after them.
    return p.size() >= length && ModbusOf(p, length - 2) == Le16(p, length - 2);
}

} // namespace

bool Bootloader::StartsDataFrame(const QByteArray& p) const
{
    return p.size() >= 4 && At(p, 0) == static_cast<uint8_t>(m_address) && At(p, 1) == MarkerB &&
           At(p, 3) == FuncBlockData;
}

// m_flash is kept, so only the transfer in progress is discarded.
void Bootloader::Enter()
{
    m_active = true;
    m_justCommitted = false;
    m_staging.clear();
    m_nextBlock = 0;
    m_started = false;
    m_needed = 0;
    m_ends.clear();
}

void Bootloader::PowerCycle()
{
    Enter();
    m_active = false;
}

// *used tells the caller how many bytes of the payload were consumed; 0 means none.
std::vector<QByteArray> Bootloader::OnReport(const QByteArray& payload,
                                             const std::vector<BootStatusOverride>& overrides, int* used)
{
    *used = 0;
    if (m_needed > 0 && m_frame.isEmpty() && !StartsDataFrame(payload)) {
        // No piece of the data frame came, and this is not its first: the
        // host gave up on the block start; the report is a frame of its own.
        m_needed = 0;
    }
    // What was already taken is added back to m_needed, and the collected bytes are discarded.
    if (m_needed > 0 && !m_frame.isEmpty() && payload.size() >= 8 && payload.left(8) == m_frame.left(8)) {
        // The host starts the data frame again from its first piece.
        m_needed += static_cast<int>(m_frame.size());
        m_frame.clear();
    }
    if (m_needed > 0) {
        // A piece of the data frame: the device takes what the frame still needs.
        const int take = std::min<int>(m_needed, static_cast<int>(payload.size()));
        m_frame += payload.left(take);
        m_needed -= take;
        *used = take;
        if (m_needed == 0) {
            const int s = m_size;
            // The checks run in order: address, function and block number, then the length field,
            // then the CRC. For size 100 the CRC covers bytes 0..107.
            if (At(m_frame, 0) != static_cast<uint8_t>(m_address) || At(m_frame, 1) != MarkerB ||
                At(m_frame, 3) != FuncBlockData || Be16(m_frame, 4) != m_block)
                m_dataStatus = BootNumberError;
            else if (Be16(m_frame, 6) != m_size)
                m_dataStatus = BootLengthError;
            else if (!CrcOk(m_frame, s + 10))
                m_dataStatus = BootCrcError;
            else
                m_dataStatus = BootAccepted;
        }
        return {};
    }
    return OnControl(payload, overrides, used);
}

uint8_t Bootloader::JudgeBlockEnd(uint16_t block, uint16_t size) const
{
    // An end without an open start, or for another block, is a number error. A size mismatch, or a
    // data frame still incomplete, is a length error.
    if (!m_started || block != m_block) return BootNumberError;
    if (size != m_size || m_needed > 0) return BootLengthError;
    return m_dataStatus;
}

std::vector<QByteArray> Bootloader::OnControl(const QByteArray& p, const std::vector<BootStatusOverride>& overrides,
                                              int* used)
{
    if (p.size() < 10 || At(p, 0) != static_cast<uint8_t>(m_address) || At(p, 1) != MarkerB) return {};
    const uint8_t function = At(p, 3);
    const uint16_t reg = Be16(p, 4);
    if (function == FuncWrite && reg == RegEnter && Be16(p, 6) == 0x5500 && CrcOk(p, 10)) {
        *used = 10;
        Enter();
        return {AnswerB(m_address, FuncWrite, reg, Be16Bytes(0x5500))};
    }
    // A control frame is 12 bytes. Its register field carries the block number, and byte 9 is 0
    // for a start and anything else for an end.
    if (function == FuncBlock && CrcOk(p, 12)) {
        *used = 12;
        const uint16_t block = reg;
        const uint16_t size = Be16(p, 6);
        const QByteArray echo = Be16Bytes(size);
        if (At(p, 9) == 0x00) {
            // Block start: a block the loader can take (the next one, or the
            // last one again when its end answer was lost) opens the data frame.
            m_started = true;
            m_block = block;
            m_size = size;
            m_frame.clear();
            // The loader accepts the next block, or the previous one again, with a size of
            // 1..1024. Any other block gets m_needed 0, so no data frame is taken. An expected
            // block starts as a length error until its data frame completes.
            const bool expected = (block == m_nextBlock || block + 1 == m_nextBlock) && size >= 1 && size <= MaxBlock;
            m_needed = expected ? size + 10 : 0;
            m_dataStatus = expected ? BootLengthError : BootNumberError;
            return {AnswerB(m_address, FuncBlock, block, echo + QByteArray(2, '\0'))};
        }
        // Attempts count from 1 per block. An override with attempt 0 applies to every attempt,
        // and a later matching override wins.
        const int attempt = ++m_ends[block];
        uint8_t status = JudgeBlockEnd(block, size);
        for (const BootStatusOverride& o : overrides)
            if (o.block == block && (o.attempt == 0 || o.attempt == attempt)) status = o.status;
        if (status == BootAccepted) {
            // The data starts at frame byte 8. Block 2 of 100 bytes goes to 2048..2147, and the
            // image grows with zeros as needed.
            const int at = MaxBlock * block;
            if (m_staging.size() < at + size) m_staging.resize(at + size, '\0');
            m_staging.replace(at, size, m_frame.mid(8, size));
            m_nextBlock = block + 1;
        }
        // Closing the start makes a second end with no new start a number error.
        m_started = false;
        QByteArray body = echo;
        body.append('\0');
        body.append(static_cast<char>(status));
        return {AnswerB(m_address, FuncBlock, block, body)};
    }
    // The tail writes 8 registers (16 bytes): 9 header bytes, the data and the CRC, 27 bytes in
    // all.
    if (function == FuncWriteMany && reg == RegTail && Be16(p, 6) == 8 && p.size() >= 27 && At(p, 8) == 16 &&
        CrcOk(p, 27)) {
        *used = 27;
        // The image's last 16 bytes must match. Otherwise the answer is an illegal-value exception
        // and nothing is committed.
        if (m_staging.size() < 16 || p.mid(9, 16) != m_staging.right(16))
            return {ErrorAnswerB(m_address, reg, ErrIllegalValue)};
        m_flash = m_staging;
        m_active = false;
        m_justCommitted = true;
        return {AnswerB(m_address, FuncWriteMany, reg, Be16Bytes(8))};
    }
    return {};
}

} // namespace sim
