/*
 * Computes two CRC-16 variants: XMODEM (MSB-first, polynomial 0x1021, start 0), using a table, and
 * Modbus (reflected 0xA001, start 0xFFFF). Modbus comes both bit by bit and through split high/low
 * byte tables. No final XOR is applied, so empty input gives 0 and 0xFFFF respectively.
 */
#include "crc.h"

#include <array>

namespace {

using Table = std::array<uint16_t, 256>;

// Most-significant-bit-first table for a 16-bit polynomial.
Table BuildCrc16Table(uint16_t polynomial)
{
    Table table{};
    for (unsigned i = 0; i < 256; ++i) {
        // The byte sits in the top 8 bits, and each of the 8 left shifts XORs in the polynomial
        // when bit 15 was set.
        uint16_t crc = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ polynomial) : static_cast<uint16_t>(crc << 1);
        table[i] = crc;
    }
    return table;
}

const Table& XmodemTable()
{
    // The table is built once, on first use; C++ makes this static initialization thread-safe.
    static const Table table = BuildCrc16Table(0x1021);
    return table;
}

// The reference's split tables: the high and the low half of each entry of
// the reflected 0xA001 table, indexed by (low register byte XOR input).
struct ModbusTables {
    std::array<uint8_t, 256> high{};
    std::array<uint8_t, 256> low{};
};

const ModbusTables& SplitModbusTables()
{
    static const ModbusTables tables = [] {
        ModbusTables t;
        for (unsigned i = 0; i < 256; ++i) {
            uint16_t crc = static_cast<uint16_t>(i);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
            t.high[i] = static_cast<uint8_t>(crc >> 8);
            t.low[i] = static_cast<uint8_t>(crc & 0xFF);
        }
        return t;
    }();
    return tables;
}

} // namespace

uint16_t Crc16Xmodem(const uint8_t* data, unsigned count)
{
    const Table& table = XmodemTable();
    uint16_t crc = 0;
    for (unsigned i = 0; i < count; ++i)
        crc = static_cast<uint16_t>(table[((crc >> 8) ^ data[i]) & 0xFF] ^ (crc << 8));
    return crc;
}

uint16_t Crc16Modbus(const uint8_t* data, int length)
{
    uint16_t crc = 0xFFFF;
    for (int i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

uint16_t Crc16ModbusTable(const uint8_t* data, int length)
{
    const ModbusTables& t = SplitModbusTables();
    uint8_t hi = 0xFF;   // high register byte
    uint8_t lo = 0xFF;   // low register byte
    for (int i = 0; i < length; ++i) {
        // One table step computes (crc >> 8) ^ table[lo ^ byte], with the 16-bit result split in
        // two. Shifting right by 8 leaves only the old high byte, in the low half, so the new low
        // byte is hi ^ low[index] and the new high byte is high[index].
        const uint8_t index = lo ^ data[i];
        lo = hi ^ t.low[index];
        hi = t.high[index];
    }
    return static_cast<uint16_t>((hi << 8) | lo);
}
