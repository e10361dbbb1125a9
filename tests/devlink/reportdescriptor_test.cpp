#include "devlink/reportdescriptor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

ReportLengths Parse(const std::vector<uint8_t>& d)
{
    return ReportLengthsFromDescriptor(d.data(), static_cast<int>(d.size()));
}

TEST(ReportDescriptor, VendorPageWithReportIdsTakesTheLargestReport)
{
    const std::vector<uint8_t> d = {
        0x06, 0x00, 0xFF,   // usage page (vendor)
        0x09, 0x01, 0xA1, 0x01,   // usage, collection (application)
        0x75, 0x08,         // report size 8
        0x85, 0x01, 0x95, 0x04, 0x09, 0x01, 0x81, 0x02,   // ID 1: 4-byte input
        0x85, 0x02, 0x95, 0x3F, 0x09, 0x01, 0x91, 0x02,   // ID 2: 63-byte output
        0x85, 0x03, 0x95, 0x40, 0x09, 0x01, 0x81, 0x02,   // ID 3: 64-byte input
        0xC0,
    };
    const ReportLengths r = Parse(d);
    EXPECT_EQ(r.input, 65);
    EXPECT_EQ(r.output, 64);
}

TEST(ReportDescriptor, FieldsOfOneReportAddUpAndPushPopRestores)
{
    const std::vector<uint8_t> d = {
        0x75, 0x01, 0x95, 0x03, 0x81, 0x02,   // 3 bits
        0xA4,                                 // push
        0x75, 0x08, 0x95, 0x02, 0x81, 0x02,   // 16 bits
        0xB4,                                 // pop: size 1, count 3 again
        0x81, 0x02,                           // 3 bits
    };
    EXPECT_EQ(Parse(d).input, 4);   // 22 bits -> 3 bytes + ID byte
    EXPECT_EQ(Parse(d).output, 0);
}

TEST(ReportDescriptor, TruncatedOrHostileInputIsSafe)
{
    EXPECT_EQ(Parse({}).input, 0);
    EXPECT_EQ(Parse({0x75}).input, 0);                      // item without its data
    EXPECT_EQ(Parse({0xFE, 0x40}).input, 0);                // long item cut short
}

TEST(ReportDescriptor, AbsurdFieldEndsTheParseKeepingWhatCameBefore)
{
    const std::vector<uint8_t> valid = {0x75, 0x08, 0x95, 0x40, 0x81, 0x02};   // 64-byte input
    struct Case {
        const char* what;
        std::vector<uint8_t> field;   // size and count items, then an input item
    };
    const Case cases[] = {
        // 0xFFFFFFFF * 0xFFFFFFFF does not fit even 64 signed bits.
        {"largest size and count", {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02}},
        {"size and count near 2^31", {0x77, 0xFF, 0xFF, 0xFF, 0x7F, 0x97, 0xFF, 0xFF, 0xFF, 0x7F, 0x91, 0x02}},
        {"small size, huge count", {0x75, 0x08, 0x97, 0x00, 0x00, 0x00, 0x40, 0x81, 0x02}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> d = valid;
        d.insert(d.end(), c.field.begin(), c.field.end());
        d.insert(d.end(), {0x75, 0x08, 0x95, 0x10, 0x91, 0x02});   // a 16-byte output after it is not read
        const ReportLengths r = Parse(d);
        EXPECT_EQ(r.input, 65) << c.what;
        EXPECT_EQ(r.output, 0) << c.what;
    }
    // The largest field still taken: 2^24 bits.
    EXPECT_EQ(Parse({0x75, 0x08, 0x97, 0x00, 0x00, 0x20, 0x00, 0x81, 0x02}).input, (1 << 21) + 1);
}

} // namespace
