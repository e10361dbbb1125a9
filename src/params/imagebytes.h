#pragma once
// Bounds-checked access to the parameter image. Every offset the pages use is
// built from device bytes (counts, mode byte, table offsets), so none is
// trusted to lie inside the image.

#include <cstdint>
#include <span>

class ImageBytes {
public:
    explicit ImageBytes(std::span<uint8_t> bytes) : m_bytes(bytes) {}

    bool Has(int64_t offset, int64_t length) const
    {
        return offset >= 0 && length >= 0 && offset + length <= static_cast<int64_t>(m_bytes.size());
    }
    // -1 when outside the image.
    int Byte(int64_t offset) const { return Has(offset, 1) ? m_bytes[static_cast<size_t>(offset)] : -1; }
    // 16-bit, high byte first; -1 when outside the image.
    int Word(int64_t offset) const
    {
        if (!Has(offset, 2)) return -1;
        const size_t o = static_cast<size_t>(offset);
        return (m_bytes[o] << 8) | m_bytes[o + 1];
    }
    // Empty when outside the image.
    std::span<uint8_t> Slice(int64_t offset, int64_t length) const
    {
        if (!Has(offset, length)) return {};
        return m_bytes.subspan(static_cast<size_t>(offset), static_cast<size_t>(length));
    }
    std::span<uint8_t> All() const { return m_bytes; }

private:
    std::span<uint8_t> m_bytes;
};
