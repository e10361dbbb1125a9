#pragma once
// The firmware container of a device database row: one AES-EAX ciphertext
// over the whole blob (no header, no tag), whose plaintext holds two lengths,
// then the upgrade driver and the firmware as hex text, each followed by the
// MD5 of its stored text in hex. GUI-free and pure: bytes in, bytes out, so
// it can be fuzzed and benchmarked on its own.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

namespace firmware {

// The nonce text the containers are made with unless the setting says otherwise.
inline constexpr char DefaultNonceText[] = "quintebra";
// Key and nonce buffers of the cipher: the texts are copied over zeros, cut at 32 bytes.
constexpr int KeyBufferSize = 32;
constexpr int NonceBufferSize = 32;
// A blob larger than this is refused before anything is allocated for it.
constexpr qsizetype MaxContainerSize = 32 * 1024 * 1024;

inline constexpr char FileError[] = "File Error.";
inline constexpr char HtoDError[] = "HtoD Error.";

// The key text of an image: the blob's byte count in decimal, then the row's
// version text exactly as stored (in the system code page).
QByteArray KeyText(qsizetype blobSize, const QByteArray& versionUtf8);

// AES-256 in EAX mode, decryption only, no header, the tag left alone.
// Throws std::runtime_error("wrong cipher") when LibTomCrypt does not know
// the cipher name, and std::runtime_error for any other cipher failure.
void DecryptEax(const char* cipherName, const QByteArray& keyText, const QByteArray& nonceText, const uint8_t* in,
                uint8_t* out, qsizetype length);
// The same direction the containers are made in; for the fixture generator.
void EncryptEax(const char* cipherName, const QByteArray& keyText, const QByteArray& nonceText, const uint8_t* in,
                uint8_t* out, qsizetype length);

// 32 lowercase hex digits of the MD5 of `data`.
QByteArray Md5Hex(QByteArrayView data);

// Every CR LF pair removed, as if the first pair were removed again and
// again until none is left (a pair that a removal brings together goes too),
// in one pass. `pump` runs now and then on long texts.
QByteArray RemoveCrLfPairs(QByteArrayView text, const std::function<void()>& pump = {});

// The identity mask of the masked families, from the 16-byte device identity.
using IdMask = std::array<uint8_t, 16>;
IdMask MakeIdMask(const std::array<uint8_t, 16>& idbuf);
// The device families whose images travel XORed with the identity mask.
bool IsMaskedFamily(const QByteArray& model, const QByteArray& hardware);
// XORs every whole 16-byte block of `bytes` with the mask; a trailing
// partial block stays as it is.
void ApplyIdMask(QByteArray& bytes, const IdMask& mask);

struct DecodedImage {
    QString error;          // empty on success: "File Error." or "HtoD Error."
    QByteArray driver;      // part 1
    QByteArray firmware;    // part 2
    // Overwrites both parts with zeros before they are dropped.
    void Wipe();
};

// Splits a decrypted container into its two parts and decodes their hex
// text. The layout is checked in 64-bit arithmetic, parts are taken by
// their lengths, and both digests must match before anything is decoded.
DecodedImage DecodePlaintext(const QByteArray& plaintext, const std::function<void()>& pump = {});

// Decrypts and decodes a blob; a mask, when given, is applied to both parts.
DecodedImage DecodeContainer(const QByteArray& blob, const QByteArray& versionUtf8, const QByteArray& nonceText,
                             const IdMask* mask = nullptr, const std::function<void()>& pump = {});

// Whether the decoded image can go out in the device's protocol: protocol B
// sends driver + firmware as one image of an even length, at least 16 bytes
// and at most 65536 blocks; protocol A counts its 16-byte packets in 16 bits,
// and double hardware needs the last 16 bytes of the firmware. Empty when it
// fits, else "File Error.".
QString CheckImageFitsProtocol(bool protocolA, bool doubleHardware, qsizetype driverSize, qsizetype firmwareSize);

// Overwrites a buffer's bytes with zeros (not optimised away).
void WipeBytes(QByteArray& bytes);

} // namespace firmware
