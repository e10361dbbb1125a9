/*
 * Produces firmware containers in the layout the program reads. FixtureFirmwareParts derives
 * repeatable driver and firmware bytes from the version text, HexLines turns each part into hex
 * text, ContainerPlaintext prefixes both lengths and appends the digests, and EncryptContainer
 * encrypts the result; MakeFirmwareContainer chains these steps.
 */
#include "firmware_fixture.h"

#include "sim/simfirmware.h"
#include "upgrade/firmwarecontainer.h"

#include <cstdint>

namespace {

QByteArray Le32(uint32_t v)
{
    // Least significant byte first: 0x01020304 becomes 04 03 02 01.
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

// A small generator, so the same version always gets the same bytes.
QByteArray PseudoRandom(uint32_t seed, int count)
{
    QByteArray out(count, '\0');
    // An xorshift state of zero would stay zero, so a zero seed is replaced by a fixed non-zero
    // one.
    uint32_t x = seed ? seed : 0x9E3779B9u;
    for (int i = 0; i < count; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = static_cast<char>(x >> 24);
    }
    return out;
}

} // namespace

FirmwareParts FixtureFirmwareParts(const QByteArray& version, int driverSize, int firmwareSize)
{
    // FNV-1a: the same on every machine, so the shipped sample stays reproducible.
    uint32_t seed = 2166136261u;
    for (char c : version) seed = (seed ^ static_cast<uint8_t>(c)) * 16777619u;
    // The firmware stream uses a different seed from the driver's so the two parts do not share
    // bytes.
    FirmwareParts parts{PseudoRandom(seed, driverSize), PseudoRandom(seed ^ 0xA5A5A5A5u, firmwareSize)};
    QByteArray head(sim::ImageVersionMark, sizeof sim::ImageVersionMark);
    head += version.left(sim::ImageVersionFieldSize).leftJustified(sim::ImageVersionFieldSize, '\0');
    // The mark and the version, cut or NUL-padded to the field size, overwrite the start of the
    // driver; a driver shorter than that head gets only its first bytes, so the driver size never
    // changes.
    parts.driver.replace(0, std::min<qsizetype>(head.size(), parts.driver.size()), head.left(parts.driver.size()));
    return parts;
}

QByteArray HexLines(const QByteArray& bytes, int digitsPerLine)
{
    const QByteArray hex = bytes.toHex().toUpper();
    if (digitsPerLine <= 0) return hex;
    QByteArray text;
    text.reserve(hex.size() + hex.size() / digitsPerLine * 2 + 2);
    // E.g. 20 bytes make 40 digits, which at 32 per line give lines of 32 and 8 digits, each
    // ending in CR LF.
    for (qsizetype i = 0; i < hex.size(); i += digitsPerLine) text += hex.mid(i, digitsPerLine) + "\r\n";
    return text;
}

QByteArray ContainerPlaintext(const QByteArray& part1Text, const QByteArray& part2Text, const QByteArray& digest1,
                              const QByteArray& digest2)
{
    QByteArray plain = Le32(static_cast<uint32_t>(part1Text.size() + 32)) + Le32(static_cast<uint32_t>(part2Text.size() + 32));
    plain += part1Text + (digest1.isEmpty() ? firmware::Md5Hex(part1Text) : digest1);
    plain += part2Text + (digest2.isEmpty() ? firmware::Md5Hex(part2Text) : digest2);
    return plain;
}

QByteArray EncryptContainer(const QByteArray& plaintext, const QByteArray& version, const QByteArray& nonce)
{
    QByteArray blob(plaintext.size(), '\0');
    // The key depends on both the plaintext size and the version; the encrypted blob has the
    // plaintext's length.
    firmware::EncryptEax("aes", firmware::KeyText(plaintext.size(), version),
                         nonce.isEmpty() ? QByteArray(firmware::DefaultNonceText) : nonce,
                         reinterpret_cast<const uint8_t*>(plaintext.constData()),
                         reinterpret_cast<uint8_t*>(blob.data()), plaintext.size());
    return blob;
}

QByteArray MakeFirmwareContainer(const QByteArray& version, const FirmwareParts& parts)
{
    return EncryptContainer(ContainerPlaintext(HexLines(parts.driver), HexLines(parts.firmware)), version);
}
