#pragma once
// Real firmware containers for tests and for the sample database: EAX
// encryption with the key the program derives, both MD5 digests, hex text
// with CR LF line breaks.

#include <QByteArray>

struct FirmwareParts {
    QByteArray driver;     // part 1
    QByteArray firmware;   // part 2
};

// Deterministic driver and firmware bytes; the driver opens with the mark
// and version text the simulated controllers read back after programming.
FirmwareParts FixtureFirmwareParts(const QByteArray& version, int driverSize, int firmwareSize);

// Upper-case hex text of `bytes` with CR LF after every `digitsPerLine`
// digits, the last line included (0: no line breaks).
QByteArray HexLines(const QByteArray& bytes, int digitsPerLine = 32);

// The plaintext layout: both lengths (+32), each text followed by the MD5 of
// its stored bytes. A non-empty digest argument replaces the right digest.
QByteArray ContainerPlaintext(const QByteArray& part1Text, const QByteArray& part2Text,
                              const QByteArray& digest1 = {}, const QByteArray& digest2 = {});
// The plaintext as stored: EAX-encrypted with the key text of its own size
// and `version`, and the nonce text (the program's default unless given).
QByteArray EncryptContainer(const QByteArray& plaintext, const QByteArray& version, const QByteArray& nonce = {});
// Both parts as hex text with CR LF every 32 digits, laid out and encrypted.
QByteArray MakeFirmwareContainer(const QByteArray& version, const FirmwareParts& parts);
