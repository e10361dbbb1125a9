#pragma once
// A program card's file record as the tests build it, independently of the
// program: the header (address, 0x66, 0x04, 0x44, length, CRC), the file and
// zero bytes up to a whole number of 63-byte pieces.

#include "devlink/crc.h"

#include <QByteArray>
#include <QList>

// The file and its zero padding, as the record carries them.
inline QByteArray PaddedRecordContent(const QByteArray& file)
{
    const int total = (static_cast<int>(file.size()) + 8 + 62) / 63 * 63;
    return file + QByteArray(total - 8 - file.size(), '\0');
}

// The record's 63-byte pieces; `crcFlip` is XORed into the CRC to spoil it.
inline QList<QByteArray> RecordPieces(char address, const QByteArray& file, uint16_t crcFlip = 0)
{
    const QByteArray content = PaddedRecordContent(file);
    const int field = static_cast<int>(content.size());
    const uint16_t crc = Crc16Modbus(reinterpret_cast<const uint8_t*>(content.constData()), field) ^ crcFlip;
    QByteArray record;
    for (int b : {static_cast<int>(address), 0x66, 0x04, 0x44, field >> 8, field & 0xFF, crc & 0xFF, crc >> 8})
        record.append(static_cast<char>(b));
    record += content;
    QList<QByteArray> pieces;
    for (int at = 0; at < record.size(); at += 63) pieces << record.mid(at, 63);
    return pieces;
}
