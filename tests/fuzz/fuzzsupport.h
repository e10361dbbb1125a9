#pragma once
// Shared set-up of the fuzz programs: a quiet program log whose every line
// is still checked, and a cursor over the fuzz input.

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>

// Runs once per program: links today's program log in the current folder
// (logs/, as the program keeps it) to /dev/null unless it exists, and routes
// the debugger output to a check that aborts on a line holding a control
// character (outside text must never make a log line of its own). Run the
// programs from a scratch folder: ./dev.sh fuzz uses build-fuzz/run.
void FuzzSetUp();

// Takes the input apart front to back; past its end every read gives zeros.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool Empty() const { return m_pos >= m_size; }
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint16_t Word()
    {
        const uint8_t high = Byte();   // the operands of | may be read in either order
        return static_cast<uint16_t>(high << 8 | Byte());
    }
    QByteArray Bytes(size_t n)
    {
        n = std::min(n, m_size - std::min(m_pos, m_size));
        QByteArray out(reinterpret_cast<const char*>(m_data + m_pos), static_cast<qsizetype>(n));
        m_pos += n;
        return out;
    }
    QByteArray Rest() { return Bytes(m_size); }
    // Up to the next `separator` (dropped) or the end.
    QByteArray Until(uint8_t separator)
    {
        size_t end = m_pos;
        while (end < m_size && m_data[end] != separator) ++end;
        QByteArray out = Bytes(end - m_pos);
        if (m_pos < m_size) ++m_pos;
        return out;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};
