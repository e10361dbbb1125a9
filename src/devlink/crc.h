#pragma once
// The two frame checksums. Both are stored low byte first on the wire.
// Protocol A frames carry CRC-16/XMODEM; protocol B frames, the bootloader,
// the file-library transfer and the receiver tool carry CRC-16/MODBUS.

#include <cstdint>

// CRC-16/XMODEM (poly 0x1021, init 0, no reflection), table-driven.
uint16_t Crc16Xmodem(const uint8_t* data, unsigned count);
// CRC-16/MODBUS (poly 0xA001 reflected, init 0xFFFF), bitwise.
uint16_t Crc16Modbus(const uint8_t* data, int length);
// CRC-16/MODBUS, two-table form of the serial-line reference; same values.
uint16_t Crc16ModbusTable(const uint8_t* data, int length);
