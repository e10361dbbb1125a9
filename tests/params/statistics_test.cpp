/*
 * Checks StatisticText, which formats an item's statistic from the sources in StatisticSources: an
 * info buffer, a block of maximum values, the device image and a demo flag. Each case copies its
 * ASCII text into zeroed buffers, so unwritten bytes stay 0. The item's name decides which figure
 * is read.
 */
#include "printers.h"

#include "params/statistics.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

// Every statistic item gets unit u plus the temperature units C and F, so the expected text shows
// which unit a figure uses.
ITEM Stat(const char* ename, const char* cname = "")
{
    ITEM it;
    it.ename = ename;
    it.cname = QString::fromUtf8(cname);
    it.eunit = "u";
    it.eunit1 = "C";
    it.eunit2 = "F";
    return it;
}

TEST(Statistics, Texts)
{
    struct Case {
        const char* what;
        ITEM item;
        const char* info;        // m_infobuf bytes 0..15
        const char* maxValues;   // m_maxValues bytes 0..4
        bool demo;
        const char* text;
    };
    const Case cases[] = {
        {"esc temperature", Stat("Max. ESC Temperature"), "x045", "", false, "45 C / 113.00 F"},
        {"motor temperature", Stat("Max. Motor Temperature"), "x000100", "", false, "100 C / 212.00 F"},
        {"no temperature", Stat("Max. ESC Temperature"), "", "", false, ""},
        {"blank temperature", Stat("Max. ESC Temperature"), "x   ", "", false, ""},
        {"temperature not a number", Stat("Max. ESC Temperature"), "x4?5", "", false, ""},
        {"voltage", Stat("Min. Battery Voltage"), "x000000118", "", false, "11.80 u"},
        {"rpm", Stat("Max. Motor RPM"), "x000000000012345", "", false, "12345 u"},
        {"blank rpm", Stat("Max. Motor RPM"), "x         ", "", false, ""},
        {"current", Stat("Max. Current"), "", "01234", false, "123.40 u"},
        {"current placeholder", Stat("Max. Current"), "", "drova", false, ""},
        {"current blanks", Stat("Max. Current"), "", "     ", false, ""},
        {"current by its Chinese name", Stat("Peak", "最大电流"), "", "00050", false, "5.00 u"},
        {"not a statistic", Stat("Timing"), "x045", "01234", false, ""},
        {"demo temperature", Stat("Max. Motor Temperature"), "", "", true, "0 C / 32.00 F"},
        {"demo voltage", Stat("Min. Battery Voltage"), "", "", true, "0.00 u"},
        {"demo rpm", Stat("Max. Motor RPM"), "", "", true, "0 u"},
        {"demo current", Stat("Max. Current"), "", "01234", true, ""},
    };
    for (const Case& c : cases) {
        std::array<uint8_t, 16> info{};
        std::array<uint8_t, 32> maxValues{};
        std::memcpy(info.data(), c.info, std::strlen(c.info));
        std::memcpy(maxValues.data(), c.maxValues, std::strlen(c.maxValues));
        StatisticSources src;
        src.infobuf = info;
        src.maxValues = maxValues;
        src.demo = c.demo;
        // Temperatures print in Celsius, then Fahrenheit with two decimals: 45 gives 45 × 9 / 5 +
        // 32 = 113.00. Voltage and current are read in tenths, so 118 prints as 11.80 and 1234 as
        // 123.40, while rpm prints whole. Blanks, a non-digit, or an item named as no statistic
        // give an empty text. Demo prints zeros, except for current, which gives nothing.
        EXPECT_EQ(StatisticText(c.item, 3, false, src), c.text) << c.what;
    }
}

TEST(Statistics, KvRatingFromTheImage)
{
    std::vector<uint8_t> image(16384, 0);
    image[64 + 5] = 0x01;
    image[64 + 6] = 0x2C;
    StatisticSources src;
    src.image = image;
    src.valuesOffset = 64;
    ITEM kv = Stat("KV Rating");
    kv.cunit = QString::fromUtf8("转");
    // The KV rating is the word at the values offset plus index 5, high byte first, so 0x01, 0x2C
    // gives 300. Passing true switches to the Chinese unit from cunit.
    EXPECT_EQ(StatisticText(kv, 5, false, src), "300 u");
    EXPECT_EQ(StatisticText(kv, 5, true, src), QString::fromUtf8("300 转"));
    src.demo = true;
    EXPECT_EQ(StatisticText(kv, 5, false, src), "0 u");
    src.demo = false;
    src.valuesOffset = 16383;   // the second byte lies outside the image
    // With index 0 at offset 16383, the second byte would be at 16384, past the image, so nothing
    // is printed.
    EXPECT_EQ(StatisticText(kv, 0, false, src), "");
}

} // namespace
