// The firmware container: decryption, layout, digests, line breaks, hex and the identity mask.
#include "upgrade/firmwarecontainer.h"

#include "support/firmware_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>

namespace {

using firmware::DecodeContainer;
using firmware::DecodePlaintext;

// Encodes a 32-bit value least significant byte first, so 31 becomes 1F 00 00 00; the cases use it
// to forge the length fields at the start of the plaintext.
QByteArray Le32(uint32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

// Every decode in these tests uses the same nonce text.
const QByteArray kNonce = firmware::DefaultNonceText;

TEST(FirmwareContainer, GeneratedContainerDecodesToItsParts)
{
    const FirmwareParts parts = FixtureFirmwareParts("2.3A", 200, 2500);
    const QByteArray blob = MakeFirmwareContainer("2.3A", parts);
    // Round trip: a container built for a version decodes back to the same driver and firmware
    // when given that version and the same nonce.
    const firmware::DecodedImage image = DecodeContainer(blob, "2.3A", kNonce);
    ASSERT_EQ(image.error, QString());
    EXPECT_EQ(image.driver, parts.driver);
    EXPECT_EQ(image.firmware, parts.firmware);
}

TEST(FirmwareContainer, KeyTextIsBlobSizeThenVersion)
{
    // The key text is the blob size in decimal with the version appended directly: 4711 and
    // "1.4.0A" give "47111.4.0A".
    EXPECT_EQ(firmware::KeyText(4711, "1.4.0A"), QByteArray("47111.4.0A"));
    // A key text past 32 bytes is cut, not written past the key buffer.
    const QByteArray longVersion(60, 'v');
    const FirmwareParts parts = FixtureFirmwareParts("x", 32, 32);
    // A 60-byte version pushes the key text past 32 bytes; the decode still matches, so the cut is
    // the same when encrypting and when decoding.
    const QByteArray blob = MakeFirmwareContainer(longVersion, parts);
    EXPECT_EQ(DecodeContainer(blob, longVersion, kNonce).driver, parts.driver);
}

TEST(FirmwareContainer, RefusalsCarryTheirTexts)
{
    const QByteArray p1 = HexLines(QByteArray(40, '\x11'));
    const QByteArray p2 = HexLines(QByteArray(48, '\x22'));
    // The left(4) and mid(8) splices below show the layout: size1 in bytes 0 to 3, size2 in bytes
    // 4 to 7, then the parts.
    const QByteArray good = ContainerPlaintext(p1, p2);
    const QByteArray goodBlob = EncryptContainer(good, "1.0");

    QByteArray flipped = goodBlob;
    // A single flipped ciphertext bit must fail authentication rather than decode to different
    // bytes.
    flipped[20] = static_cast<char>(flipped[20] ^ 0x01);
    QByteArray flippedDigit = goodBlob;   // a bit that turns one hex digit into another
    flippedDigit[8] = static_cast<char>(flippedDigit[8] ^ 0x01);

    // "File Error." covers a wrong key, tampered ciphertext, lengths that don't fit (31 is refused
    // for either part, and lengths near 2^32 must not wrap when added) and wrong part digests.
    // "HtoD Error." covers part text that is not even-length hex after CR LF pairs are removed,
    // including a NUL, a lone LF and an empty part.
    const struct {
        const char* name;
        QByteArray blob;
        QByteArray version;
        const char* error;
    } cases[] = {
        {"wrong version, so wrong key", goodBlob, "1.1", "File Error."},
        {"flipped ciphertext byte", flipped, "1.0", "File Error."},
        {"flipped bit inside a digit", flippedDigit, "1.0", "File Error."},
        {"shorter than the two lengths", EncryptContainer("1234567", "1.0"), "1.0", "File Error."},
        {"size1 of 31", EncryptContainer(Le32(31) + good.mid(4), "1.0"), "1.0", "File Error."},
        {"size2 of 31", EncryptContainer(good.left(4) + Le32(31) + good.mid(8), "1.0"), "1.0", "File Error."},
        {"both fit alone, not together", EncryptContainer(good.left(good.size() - 1), "1.0"), "1.0", "File Error."},
        {"lengths near 2^32 do not wrap",
         EncryptContainer(Le32(0xFFFFFFF0u) + Le32(0x30) + good.mid(8), "1.0"), "1.0", "File Error."},
        {"wrong digest of part 1", EncryptContainer(ContainerPlaintext(p1, p2, QByteArray(32, '0')), "1.0"), "1.0",
         "File Error."},
        {"wrong digest of part 2", EncryptContainer(ContainerPlaintext(p1, p2, {}, QByteArray(32, 'f')), "1.0"), "1.0",
         "File Error."},
        {"NUL inside a part", EncryptContainer(ContainerPlaintext(QByteArray("AABB\0CCDD", 9), p2), "1.0"), "1.0",
         "HtoD Error."},
        {"lone LF", EncryptContainer(ContainerPlaintext("AABB\nCC", p2), "1.0"), "1.0", "HtoD Error."},
        {"odd digit count", EncryptContainer(ContainerPlaintext("AABBC", p2), "1.0"), "1.0", "HtoD Error."},
        {"not a hex digit", EncryptContainer(ContainerPlaintext(p1, "AABG"), "1.0"), "1.0", "HtoD Error."},
        {"empty part", EncryptContainer(ContainerPlaintext(p1, ""), "1.0"), "1.0", "HtoD Error."},
    };
    // A refusal never leaves a partial image: driver and firmware both stay empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const firmware::DecodedImage image = DecodeContainer(c.blob, c.version, kNonce);
        EXPECT_EQ(image.error, QString::fromLatin1(c.error));
        EXPECT_TRUE(image.driver.isEmpty());
        EXPECT_TRUE(image.firmware.isEmpty());
    }
    EXPECT_EQ(DecodeContainer(goodBlob, "1.0", kNonce).error, QString());
    // Bytes after the layout are ignored.
    EXPECT_EQ(DecodeContainer(EncryptContainer(good + "tail", "1.0"), "1.0", kNonce).error, QString());
}

TEST(FirmwareContainer, OversizedBlobIsRefusedBeforeDecrypting)
{
    // One byte past MaxContainerSize is refused with the same text, whatever the bytes hold.
    QByteArray huge(firmware::MaxContainerSize + 1, '\0');
    EXPECT_EQ(DecodeContainer(huge, "1.0", kNonce).error, QString("File Error."));
}

TEST(FirmwareContainer, UnknownCipherThrows)
{
    uint8_t in[4] = {}, out[4] = {};
    // An unknown cipher name is thrown as std::runtime_error, not returned as error text.
    EXPECT_THROW(firmware::DecryptEax("no such cipher", "k", "n", in, out, 4), std::runtime_error);
}

TEST(FirmwareContainer, LineBreaksDoNotChangeTheBytes)
{
    const QByteArray bytes = FixtureFirmwareParts("1", 64, 100).firmware;
    // Breaks every 32 and every 14 hex characters must decode exactly like text with no breaks,
    // and the driver must equal the source bytes.
    const QByteArray withBreaks = ContainerPlaintext(HexLines(bytes, 32), HexLines(bytes, 7 * 2));
    const QByteArray without = ContainerPlaintext(HexLines(bytes, 0), HexLines(bytes, 0));
    EXPECT_EQ(DecodePlaintext(withBreaks).firmware, DecodePlaintext(without).firmware);
    EXPECT_EQ(DecodePlaintext(withBreaks).driver, bytes);
}

// The removal as it was first written: find the first pair, delete it, start again.
QByteArray RepeatedRemoval(QByteArray text)
{
    // Each removal restarts the search from the beginning, so a pair formed by removing another
    // pair goes too: "\r\r\n\n" loses its inner pair, then its outer one.
    for (qsizetype at = text.indexOf("\r\n"); at >= 0; at = text.indexOf("\r\n")) text.remove(at, 2);
    return text;
}

TEST(FirmwareContainer, OnePassEqualsRepeatedRemoval)
{
    // The fixed seed makes the 2000 texts the same on every run; an alphabet of only CR, LF and
    // two digits makes nested pairs common.
    std::mt19937 rng(1234);
    const char alphabet[] = {'\r', '\n', 'A', '0'};
    for (int round = 0; round < 2000; ++round) {
        QByteArray text;
        const int n = static_cast<int>(rng() % 40);
        for (int i = 0; i < n; ++i) text += alphabet[rng() % 4];
        // A failing text is printed as hex because it contains control characters.
        ASSERT_EQ(firmware::RemoveCrLfPairs(text), RepeatedRemoval(text)) << text.toHex().constData();
    }
    EXPECT_EQ(firmware::RemoveCrLfPairs("\r\r\n\nAB"), QByteArray("AB"));
}

// A part's text decodes as if its CR LF pairs were removed one after the
// other and the rest read as hex: two digits or more, an even number, nothing
// else. Texts of digits, line breaks and stray bytes, each part on its own.
TEST(FirmwareContainer, PartTextsDecodeAsRemovalThenHex)
{
    std::mt19937 rng(99);
    const char alphabet[] = {'\r', '\n', 'A', 'f', '0', '9', 'g', '\0', ' '};
    int good = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray text;
        const int n = static_cast<int>(rng() % 24);
        // Mostly digits and breaks, now and then a stray byte.
        for (int i = 0; i < n; ++i) text += alphabet[rng() % (round % 4 == 0 ? 9 : 6)];
        // The expected outcome is worked out independently: repeated removal, then at least two
        // characters, an even count, and hex digits only.
        const QByteArray digits = RepeatedRemoval(text);
        const bool hex = digits.size() >= 2 && digits.size() % 2 == 0 &&
                         std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
        // Only the first part varies; the second is always one valid byte, so any error must come
        // from the first.
        const firmware::DecodedImage image = DecodePlaintext(ContainerPlaintext(text, HexLines(QByteArray("\x01"))));
        if (hex) {
            ++good;
            ASSERT_EQ(image.error, QString()) << text.toHex().constData();
            ASSERT_EQ(image.driver, QByteArray::fromHex(digits)) << text.toHex().constData();
        } else {
            ASSERT_EQ(image.error, QString("HtoD Error.")) << text.toHex().constData();
            ASSERT_TRUE(image.driver.isEmpty() && image.firmware.isEmpty());
        }
    }
    // More than 50 valid texts proves the success branch ran often enough to mean something.
    EXPECT_GT(good, 50);
}

TEST(FirmwareContainer, MaskCoversWholeBlocksOnly)
{
    std::array<uint8_t, 16> id{};
    for (int i = 0; i < 16; ++i) id[static_cast<size_t>(i)] = static_cast<uint8_t>(0x10 + i);
    // The mask derived from these sixteen id bytes is checked against a fixed table.
    const firmware::IdMask mask = firmware::MakeIdMask(id);
    const firmware::IdMask expected = {0x00, 0x00, 0x1C, 0x1D, 0x1E, 0x1F, 0x16, 0x17,
                                       0x18, 0x19, 0x1A, 0x1B, 0x12, 0x13, 0x14, 0x15};
    EXPECT_EQ(mask, expected);

    const FirmwareParts parts = FixtureFirmwareParts("m", 40, 33);
    const QByteArray blob = MakeFirmwareContainer("m", parts);
    // With the mask given, only whole 16-byte blocks are XORed, the mask repeating in each: of 40
    // driver bytes the first 32 change and the 8-byte tail does not; in the firmware the first 32
    // bytes change and the rest stay as they were.
    const firmware::DecodedImage masked = DecodeContainer(blob, "m", kNonce, &mask);
    ASSERT_EQ(masked.error, QString());
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(static_cast<uint8_t>(masked.driver[i]),
                  static_cast<uint8_t>(parts.driver[i]) ^ (i < 32 ? mask[static_cast<size_t>(i % 16)] : 0))
            << i;
    EXPECT_EQ(masked.firmware.mid(32), parts.firmware.mid(32));
    EXPECT_NE(masked.firmware.left(32), parts.firmware.left(32));
}

TEST(FirmwareContainer, MaskedFamilies)
{
    const struct {
        const char* model;
        const char* hardware;
        bool masked;
    } cases[] = {
        {"Corvelle_V3", "anything", true},   {"Corvelle_HV_V3", "", true},    {"Corvelle_V4", "CV4_60A", false},
        {"ROAD_ESC", "QX4__SL", true},       {"ROAD_ESC", "QX4___SL", true},  {"ROAD_ESC", "QX4__SD9", true},
        {"ROAD_ESC", "QX4___BSD", true},     {"ROAD_ESC", "QX4_SL", false},   {"ROAD_ESC", "QX5__SL", false},
        {"ROAD_ESC", "DROVANETH_456_V1", false}, {"MARINE_ESC", "QX80__YT", true}, {"MARINE_ESC", "QX80___YT", false},
        {"MARINE_ESC", "MX_120A", false},
    };
    // Model and hardware decide together: the Corvelle V3 models are masked whatever the hardware,
    // while the others depend on the hardware name, such as QX4 followed by two or three
    // underscores, or QX80 followed by exactly two.
    for (const auto& c : cases)
        EXPECT_EQ(firmware::IsMaskedFamily(c.model, c.hardware), c.masked) << c.model << " " << c.hardware;
}

TEST(FirmwareContainer, ImageMustFitTheProtocol)
{
    const struct {
        bool protocolA;
        bool doubleHardware;
        qsizetype driver;
        qsizetype firmware;
        bool fits;
    } cases[] = {
        {false, false, 100, 2400, true},  {false, false, 100, 2401, false}, {false, false, 8, 6, false},
        {false, false, 8, 8, true},       {false, false, 0, 1024 * 65536, true},
        {false, false, 0, 1024 * 65536 + 2, false},
        {true, false, 16 * 0xFFFF + 15, 10, true}, {true, false, 16 * 0x10000, 10, false},
        {true, true, 100, 15, false},     {true, true, 100, 16, true},      {true, false, 100, 0, true},
    };
    // An empty text means the image fits. Without protocolA, firmware of 1024*65536 fits and 2
    // more does not; with protocolA, a driver of 16*0xFFFF+15 fits and 16*0x10000 does not; with
    // double hardware, firmware of 15 is refused and 16 fits.
    for (const auto& c : cases)
        EXPECT_EQ(firmware::CheckImageFitsProtocol(c.protocolA, c.doubleHardware, c.driver, c.firmware).isEmpty(),
                  c.fits)
            << c.protocolA << c.doubleHardware << " " << c.driver << " " << c.firmware;
}

} // namespace
