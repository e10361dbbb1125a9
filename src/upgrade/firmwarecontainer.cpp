#include "firmwarecontainer.h"

#include "devlink/family.h"
#include "shell/scopeexit.h"

#include <tomcrypt.h>

#include <QString>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string.h>
#include <vector>

namespace firmware {

namespace {

// Every 64 KiB of text the window gets a chance to answer.
constexpr qsizetype PumpEvery = 64 * 1024;

uint32_t ReadLe32(const char* p)
{
    const auto* b = reinterpret_cast<const uint8_t*>(p);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}

// Key and nonce buffers: zeros with the text copied over their start.
std::array<uint8_t, KeyBufferSize> Buffer32(const QByteArray& text)
{
    std::array<uint8_t, KeyBufferSize> b{};
    std::memcpy(b.data(), text.constData(), static_cast<size_t>(std::min<qsizetype>(text.size(), b.size())));
    return b;
}

void WipeArray(std::array<uint8_t, KeyBufferSize>& b) { explicit_bzero(b.data(), b.size()); }

// One EAX pass in either direction.
void RunEax(bool decrypt, const char* cipherName, const QByteArray& keyText, const QByteArray& nonceText,
            const uint8_t* in, uint8_t* out, qsizetype length)
{
    register_cipher(&aes_desc);
    const int cipher = find_cipher(cipherName);
    if (cipher < 0) throw std::runtime_error("wrong cipher");
    if (length < 0) throw std::runtime_error("negative length");
    std::array<uint8_t, KeyBufferSize> key = Buffer32(keyText);
    std::array<uint8_t, NonceBufferSize> nonce = Buffer32(nonceText);
    eax_state eax;
    int rc = eax_init(&eax, cipher, key.data(), KeyBufferSize, nonce.data(), NonceBufferSize, nullptr, 0);
    WipeArray(key);
    if (rc == CRYPT_OK && length > 0) {
        const auto n = static_cast<unsigned long>(length);
        rc = decrypt ? eax_decrypt(&eax, in, out, n) : eax_encrypt(&eax, in, out, n);
    }
    zeromem(&eax, sizeof eax);
    if (rc != CRYPT_OK) throw std::runtime_error(error_to_string(rc));
}

// The stored digest against the computed one (lowercase hex); the stored
// one may be written in capitals.
bool SameDigest(QByteArrayView computed, QByteArrayView stored)
{
    if (computed.size() != stored.size()) return false;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const char c = stored[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) != computed[i]) return false;
    }
    return true;
}

// The value of each byte as a hex digit, -1 for any other byte.
constexpr std::array<int8_t, 256> HexValues = [] {
    std::array<int8_t, 256> t{};
    t.fill(-1);
    for (int c = '0'; c <= '9'; ++c) t[static_cast<size_t>(c)] = static_cast<int8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) t[static_cast<size_t>(c)] = static_cast<int8_t>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) t[static_cast<size_t>(c)] = static_cast<int8_t>(c - 'a' + 10);
    return t;
}();

// The bytes of a part's text: its CR LF pairs removed as RemoveCrLfPairs
// removes them, the rest read as HtoD reads it (at least two digits, an even
// number of them and nothing else, a NUL, which would cut HtoD short,
// included). In one pass, without the text in between: a digit never goes,
// so the text is good only when every CR meets its LF before the next digit
// (the CRs waiting for one are counted) and no LF comes without one. False,
// with `out` untouched, when the text is not good.
bool DecodePartText(QByteArrayView text, QByteArray& out, const std::function<void()>& pump)
{
    QByteArray bytes(text.size() / 2, Qt::Uninitialized);
    const auto* in = reinterpret_cast<const uint8_t*>(text.data());
    auto* o = reinterpret_cast<uint8_t*>(bytes.data());
    qsizetype digits = 0;
    qsizetype openCr = 0;
    int high = 0;
    bool good = true;
    for (qsizetype from = 0; from < text.size() && good; from += PumpEvery) {
        const qsizetype to = std::min(text.size(), from + PumpEvery);
        for (qsizetype i = from; i < to; ++i) {
            const uint8_t c = in[i];
            const int v = HexValues[c];
            if (v >= 0 && openCr == 0) {
                if (digits % 2 == 0)
                    high = v;
                else
                    o[digits / 2] = static_cast<uint8_t>(high << 4 | v);
                ++digits;
            } else if (c == '\r') {
                ++openCr;
            } else if (c == '\n' && openCr > 0) {
                --openCr;
            } else {
                good = false;
                break;
            }
        }
        if (pump && to - from == PumpEvery) pump();
    }
    good = good && openCr == 0 && digits >= 2 && digits % 2 == 0;
    if (!good) {
        WipeBytes(bytes);
        return false;
    }
    bytes.truncate(digits / 2);
    out = bytes;
    return true;
}

} // namespace

QByteArray KeyText(qsizetype blobSize, const QByteArray& versionUtf8)
{
    return QByteArray::number(static_cast<qulonglong>(std::max<qsizetype>(blobSize, 0))) +
           QString::fromUtf8(versionUtf8).toLocal8Bit();
}

void DecryptEax(const char* cipherName, const QByteArray& keyText, const QByteArray& nonceText, const uint8_t* in,
                uint8_t* out, qsizetype length)
{
    RunEax(true, cipherName, keyText, nonceText, in, out, length);
}

void EncryptEax(const char* cipherName, const QByteArray& keyText, const QByteArray& nonceText, const uint8_t* in,
                uint8_t* out, qsizetype length)
{
    RunEax(false, cipherName, keyText, nonceText, in, out, length);
}

QByteArray Md5Hex(QByteArrayView data)
{
    hash_state md;
    unsigned char digest[16];
    md5_init(&md);
    // An empty view may have no data at all, which md5_process refuses.
    if (!data.isEmpty())
        md5_process(&md, reinterpret_cast<const unsigned char*>(data.constData()), static_cast<unsigned long>(data.size()));
    md5_done(&md, digest);
    return QByteArray(reinterpret_cast<const char*>(digest), 16).toHex();
}

QByteArray RemoveCrLfPairs(QByteArrayView text, const std::function<void()>& pump)
{
    // Removing pairs again and again ends in the same text as this stack
    // walk: an LF that meets a CR on top of what is kept takes it away.
    QByteArray kept(text.size(), Qt::Uninitialized);
    char* top = kept.data();
    char* const base = top;
    const char* in = text.data();
    for (qsizetype from = 0; from < text.size(); from += PumpEvery) {
        const qsizetype to = std::min(text.size(), from + PumpEvery);
        for (qsizetype i = from; i < to; ++i) {
            const char c = in[i];
            if (c == '\n' && top != base && top[-1] == '\r')
                --top;
            else
                *top++ = c;
        }
        if (pump && to - from == PumpEvery) pump();
    }
    kept.truncate(top - base);
    return kept;
}

IdMask MakeIdMask(const std::array<uint8_t, 16>& id)
{
    IdMask m{};
    for (int i = 0; i < 4; ++i) m[static_cast<size_t>(2 + i)] = id[static_cast<size_t>(12 + i)];
    for (int i = 0; i < 6; ++i) m[static_cast<size_t>(6 + i)] = id[static_cast<size_t>(6 + i)];
    for (int i = 0; i < 4; ++i) m[static_cast<size_t>(12 + i)] = id[static_cast<size_t>(2 + i)];
    return m;
}

bool IsMaskedFamily(const QByteArray& model, const QByteArray& hardware)
{
    // Character positions count from 1.
    auto at = [&hardware](int position, const char* text) {
        return hardware.mid(position - 1, static_cast<qsizetype>(std::strlen(text))) == text;
    };
    if (model == "Corvelle_V3" || model == "Corvelle_HV_V3") return true;
    if (model == "ROAD_ESC" && hardware.startsWith("QX4")) return at(6, "SL") || at(7, "SL") || HasQx4SdMarker(hardware);
    if (model == "MARINE_ESC" && hardware.startsWith("QX80")) return at(6, "_YT");
    return false;
}

void ApplyIdMask(QByteArray& bytes, const IdMask& mask)
{
    const qsizetype whole = bytes.size() / 16 * 16;
    char* p = bytes.data();
    for (qsizetype i = 0; i < whole; ++i) p[i] = static_cast<char>(p[i] ^ mask[static_cast<size_t>(i % 16)]);
}

void WipeBytes(QByteArray& bytes)
{
    if (bytes.isEmpty()) return;
    explicit_bzero(bytes.data(), static_cast<size_t>(bytes.size()));
}

void DecodedImage::Wipe()
{
    WipeBytes(driver);
    WipeBytes(firmware);
    driver.clear();
    firmware.clear();
}

DecodedImage DecodePlaintext(const QByteArray& plain, const std::function<void()>& pump)
{
    DecodedImage image;
    const qsizetype s = plain.size();
    if (s < 8) {
        image.error = QString::fromLatin1(FileError);
        return image;
    }
    const int64_t size1 = ReadLe32(plain.constData());
    const int64_t size2 = ReadLe32(plain.constData() + 4);
    const int64_t l1 = size1 - 32;
    const int64_t l2 = size2 - 32;
    if (l1 < 0 || l2 < 0 || 72 + l1 + l2 > static_cast<int64_t>(s)) {
        image.error = QString::fromLatin1(FileError);
        return image;
    }
    // Each part with the digest of its stored bytes behind it, read in place.
    const QByteArrayView all(plain);
    const QByteArrayView texts[2] = {all.sliced(8, l1), all.sliced(size1 + 8, l2)};
    const QByteArrayView digests[2] = {all.sliced(8 + l1, 32), all.sliced(size1 + 8 + l2, 32)};
    for (int k = 0; k < 2; ++k) {
        if (!SameDigest(Md5Hex(texts[k]), digests[k])) {
            image.error = QString::fromLatin1(FileError);
            return image;
        }
    }
    QByteArray* out[2] = {&image.driver, &image.firmware};
    for (int k = 0; k < 2; ++k) {
        if (!DecodePartText(texts[k], *out[k], pump)) {
            image.Wipe();
            image.error = QString::fromLatin1(HtoDError);
            return image;
        }
    }
    return image;
}

DecodedImage DecodeContainer(const QByteArray& blob, const QByteArray& versionUtf8, const QByteArray& nonceText,
                             const IdMask* mask, const std::function<void()>& pump)
{
    if (blob.size() > MaxContainerSize) {
        DecodedImage refused;
        refused.error = QString::fromLatin1(FileError);
        return refused;
    }
    QByteArray plain(blob.size(), Qt::Uninitialized);
    // The plaintext goes however the decoding ends, a failed decryption too.
    const ScopeExit wipePlain([&plain] { WipeBytes(plain); });
    DecryptEax("aes", KeyText(blob.size(), versionUtf8), nonceText,
               reinterpret_cast<const uint8_t*>(blob.constData()), reinterpret_cast<uint8_t*>(plain.data()),
               blob.size());
    DecodedImage image = DecodePlaintext(plain, pump);
    if (image.error.isEmpty() && mask) {
        ApplyIdMask(image.driver, *mask);
        ApplyIdMask(image.firmware, *mask);
    }
    return image;
}

QString CheckImageFitsProtocol(bool protocolA, bool doubleHardware, qsizetype driverSize, qsizetype firmwareSize)
{
    const bool fits = protocolA ? (driverSize / 16 <= 0xFFFF && firmwareSize / 16 <= 0xFFFF &&
                                   (!doubleHardware || firmwareSize >= 16))
                                : [&] {
                                      const qsizetype total = driverSize + firmwareSize;
                                      return total % 2 == 0 && total >= 16 && (total + 1023) / 1024 <= 0x10000;
                                  }();
    return fits ? QString() : QString::fromLatin1(FileError);
}

} // namespace firmware
