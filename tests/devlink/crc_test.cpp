/*
 * Checks the three CRC-16 routines in four ways: against the standard check string 123456789, for
 * their initial values on empty input, on a known Modbus request, and over a zero-filled
 * 16384-byte block for XMODEM. It also checks that the bitwise and table Modbus forms agree on
 * random data.
 */
#include "devlink/crc.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

const uint8_t kDigits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

TEST(Crc, StandardCheckValues)
{
    EXPECT_EQ(Crc16Xmodem(kDigits, 9), 0x31C3);
    EXPECT_EQ(Crc16Modbus(kDigits, 9), 0x4B37);
    EXPECT_EQ(Crc16ModbusTable(kDigits, 9), 0x4B37);
}

TEST(Crc, EmptyInputGivesInitialValue)
{
    EXPECT_EQ(Crc16Xmodem(nullptr, 0), 0x0000);
    EXPECT_EQ(Crc16Modbus(nullptr, 0), 0xFFFF);
    EXPECT_EQ(Crc16ModbusTable(nullptr, 0), 0xFFFF);
}

TEST(Crc, ModbusReadRequestOfTheChannelTool)
{
    const uint8_t request[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x04};
    EXPECT_EQ(Crc16Modbus(request, 6), 0x0944);   // on the wire as 44 09
}

TEST(Crc, BothModbusFormsAgreeOnRandomInputs)
{
    // A fixed seed keeps the 500 random inputs, each 0 to 299 bytes long, the same on every run.
    std::mt19937 rng(12345);
    for (int round = 0; round < 500; ++round) {
        std::vector<uint8_t> data(rng() % 300);
        for (auto& b : data) b = static_cast<uint8_t>(rng());
        const int n = static_cast<int>(data.size());
        ASSERT_EQ(Crc16Modbus(data.data(), n), Crc16ModbusTable(data.data(), n)) << "length " << n;
    }
}

TEST(Crc, XmodemOverAFullImage)
{
    // A 16384-byte block of zeros keeps the register at 0; one set byte does not.
    std::vector<uint8_t> image(16384, 0);
    EXPECT_EQ(Crc16Xmodem(image.data(), 16384), 0);
    image[100] = 1;
    EXPECT_NE(Crc16Xmodem(image.data(), 16384), 0);
}

} // namespace
