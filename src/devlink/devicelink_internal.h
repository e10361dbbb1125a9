#pragma once
// Pieces shared by the devicelink_*.cpp files only.

#include "devicelink.h"

#include "shell/logger.h"

#include <QString>

#include <array>
#include <cstdint>
#include <exception>

// One accepted frame as DeviceRead delivered it. Payloads are at most 62
// bytes; the rest stays zero, so judging a short frame by a fixed position
// reads zeros, never foreign memory.
struct DeviceLink::Answer {
    std::array<uint8_t, 64> bytes{};
    int length = 0;

    uint8_t operator[](int i) const { return bytes[static_cast<size_t>(i)]; }
    const uint8_t* data() const { return bytes.data(); }
    uint16_t Register() const { return static_cast<uint16_t>((bytes[4] << 8) | bytes[5]); }
    uint8_t Function() const { return bytes[3]; }
    bool IsProtocolB() const { return bytes[0] == 0x66; }
};

// The common frame of the transfers: a failure raised inside ends the
// transfer (logged), and the transfer indicator stops blinking on every way out.
template <typename Result, typename Body>
Result DeviceLink::RunTransfer(Result failed, Body body)
{
    Result result = failed;
    try {
        result = body();
    } catch (const std::exception& e) {
        LOGLINE(QString::fromUtf8(e.what()));
        result = failed;
    }
    SetTransferBlink(false);
    return result;
}

namespace devlink_detail {

// A device that keeps sending frames a receiver passes over must not keep
// the program waiting for ever.
constexpr int MaxPassedOverAnswers = 32;
// Verdict of a judge that wants the next answer without counting this one.
constexpr int ReadOn = -1;

inline QString Hex(const uint8_t* data, int length)
{
    QString s;
    s.reserve(length * 2);
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < length; ++i) {
        s.append(QLatin1Char(digits[data[i] >> 4]));
        s.append(QLatin1Char(digits[data[i] & 0x0F]));
    }
    return s;
}

// Restores the shown-bytes setting of the log however the write ends.
class ShownBytes {
public:
    ShownBytes(int& setting, int shown) : m_setting(setting), m_old(setting) { m_setting = shown; }
    ~ShownBytes() { m_setting = m_old; }
    ShownBytes(const ShownBytes&) = delete;
    ShownBytes& operator=(const ShownBytes&) = delete;

private:
    int& m_setting;
    int m_old;
};

inline QString TrueFalse(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace devlink_detail
