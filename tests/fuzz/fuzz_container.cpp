// The firmware container decoder. The first byte picks what the rest is:
//   0  a decrypted container, decoded as it stands
//   1  two part texts (a 16-bit length, the first text, the second text),
//      laid out with their right digests so the hex decoding is reached;
//      the result must be what the texts say, and the same again after
//      encrypting the plaintext and decoding it with the identity mask
//   2  a version text, a zero byte, then a stored blob
//   3  a text whose CR LF pairs are removed, checked against removing the
//      first pair again and again

#include "fuzzsupport.h"

#include "upgrade/firmwarecontainer.h"

#include <cstdlib>

namespace {

QByteArray Le32(qsizetype v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    return b;
}

// What a part text decodes to, or nothing when it does not decode.
bool ExpectedBytes(const QByteArray& text, QByteArray* bytes)
{
    QByteArray digits = text;
    for (qsizetype i; (i = digits.indexOf("\r\n")) >= 0;) digits.remove(i, 2);
    if (digits.size() < 2 || digits.size() % 2 != 0) return false;
    for (char c : digits)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    *bytes = QByteArray::fromHex(digits);
    return true;
}

void CheckParts(FuzzInput& in)
{
    const uint8_t options = in.Byte();
    const QByteArray text1 = in.Bytes(in.Word());
    const QByteArray text2 = in.Rest();
    QByteArray plain = Le32(text1.size() + 32) + Le32(text2.size() + 32);
    plain += text1 + firmware::Md5Hex(text1) + text2 + firmware::Md5Hex(text2);
    if (options & 1) plain += "trailing bytes the layout does not count";

    QByteArray want1, want2;
    const bool decodes = ExpectedBytes(text1, &want1) && ExpectedBytes(text2, &want2);
    const firmware::DecodedImage image = firmware::DecodePlaintext(plain);
    if (decodes) {
        if (!image.error.isEmpty() || image.driver != want1 || image.firmware != want2) std::abort();
    } else if (image.error != QLatin1String(firmware::HtoDError) || !image.driver.isEmpty() ||
               !image.firmware.isEmpty()) {
        std::abort();
    }

    // Encrypted and decoded with a mask: the same parts, masked block by block.
    const QByteArray version = (options & 2) ? QByteArray("V1.0") : QByteArray("\xC3\xA9t\xC3\xA9 2", 7);
    QByteArray blob(plain.size(), '\0');
    firmware::EncryptEax("aes", firmware::KeyText(plain.size(), version), firmware::DefaultNonceText,
                         reinterpret_cast<const uint8_t*>(plain.constData()), reinterpret_cast<uint8_t*>(blob.data()),
                         plain.size());
    std::array<uint8_t, 16> id{};
    for (size_t i = 0; i < id.size(); ++i) id[i] = static_cast<uint8_t>(options * 31 + i);
    const firmware::IdMask mask = firmware::MakeIdMask(id);
    firmware::DecodedImage masked = firmware::DecodeContainer(blob, version, firmware::DefaultNonceText, &mask);
    if (masked.error != image.error) std::abort();
    firmware::ApplyIdMask(masked.driver, mask);
    firmware::ApplyIdMask(masked.firmware, mask);
    if (masked.driver != image.driver || masked.firmware != image.firmware) std::abort();
}

void CheckCrLfRemoval(const QByteArray& text)
{
    QByteArray slow = text;
    for (qsizetype i; (i = slow.indexOf("\r\n")) >= 0;) slow.remove(i, 2);
    int pumped = 0;
    if (firmware::RemoveCrLfPairs(text, [&pumped] { ++pumped; }) != slow) std::abort();
    if (pumped != static_cast<int>(text.size() / (64 * 1024))) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    FuzzInput in(data, size);
    switch (in.Byte() % 4) {
    case 0: {
        const QByteArray plain = in.Rest();
        const firmware::DecodedImage image = firmware::DecodePlaintext(plain);
        // Hex text decodes to at most half its size.
        if (image.error.isEmpty() && image.driver.size() + image.firmware.size() > plain.size() / 2) std::abort();
        if (!image.error.isEmpty() && (!image.driver.isEmpty() || !image.firmware.isEmpty())) std::abort();
        break;
    }
    case 1:
        CheckParts(in);
        break;
    case 2: {
        const QByteArray version = in.Until(0);
        const QByteArray blob = in.Rest();
        const firmware::DecodedImage image = firmware::DecodeContainer(blob, version, firmware::DefaultNonceText);
        if (!image.error.isEmpty() && (!image.driver.isEmpty() || !image.firmware.isEmpty())) std::abort();
        break;
    }
    default:
        CheckCrLfRemoval(in.Rest());
        break;
    }
    return 0;
}
