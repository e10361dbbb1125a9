/*
 * Builds the display text of a read-only statistic item. StatOf picks the statistic by matching
 * the item's English or Chinese name against a fixed table. StatisticText then reads the figure
 * from its source: the KV rating from two image bytes at valuesOffset + k, the temperatures,
 * voltage and RPM from fixed-width text fields of infobuf, and the current from five ASCII digits
 * at the start of maxValues. In demo mode every figure is zero except the current, which gives
 * empty text. Empty text means the box shows no figure.
 */
#include "statistics.h"

#include "shell/utils.h"

#include <optional>

namespace {

enum class Stat { None, Kv, EscTemp, MotorTemp, Voltage, Rpm, Current };

Stat StatOf(const ITEM& item)
{
    struct Row {
        const char* english;
        const char* chinese;
        Stat stat;
    };
    static const Row rows[] = {
        {"KV Rating", "电机KV值", Stat::Kv},
        {"Max. ESC Temperature", "最高电调温度", Stat::EscTemp},
        {"Max. Motor Temperature", "最高电机温度", Stat::MotorTemp},
        {"Min. Battery Voltage", "最低电池电压", Stat::Voltage},
        {"Max. Motor RPM", "最高电机转速", Stat::Rpm},
        {"Max. Current", "最大电流", Stat::Current},
    };
    for (const Row& r : rows)
        if (item.ename == QString::fromUtf8(r.english) || item.cname == QString::fromUtf8(r.chinese)) return r.stat;
    return Stat::None;
}

// Bytes from..from+length-1 of buf as text, cut at the first zero byte.
QString SourceText(std::span<const uint8_t> buf, size_t from, size_t length)
{
    // A field past the buffer's end gives empty text, which NoFigure treats as no figure.
    if (from + length > buf.size()) return {};
    QByteArray raw(reinterpret_cast<const char*>(buf.data() + from), static_cast<qsizetype>(length));
    const qsizetype nul = raw.indexOf('\0');
    if (nul >= 0) raw.truncate(nul);
    return QString::fromLocal8Bit(raw);
}

// A figure the device did not record: empty or all blanks of the field's width.
bool NoFigure(const QString& text, int width)
{
    return text.isEmpty() || text == QString(width, u' ');
}

std::optional<int> Whole(const QString& text)
{
    int v = 0;
    if (!ParseDecimalInt(text, &v)) return std::nullopt;
    return v;
}

} // namespace

QString StatisticText(const ITEM& item, int k, bool chinese, const StatisticSources& src)
{
    const QString& unit = chinese ? item.cunit : item.eunit;
    const QString& unit1 = chinese ? item.cunit1 : item.eunit1;
    const QString& unit2 = chinese ? item.cunit2 : item.eunit2;
    const QString zero = QStringLiteral("0");

    switch (StatOf(item)) {
    case Stat::None:
        return {};
    case Stat::Kv: {
        int v = 0;
        if (!src.demo) {
            const int64_t at = int64_t{src.valuesOffset} + k;
            // Both bytes must lie inside the image; e.g. with an image of 100 bytes, at = 99 gives
            // at + 1 = 100 and empty text.
            if (at < 0 || at + 1 >= static_cast<int64_t>(src.image.size())) return {};
            // High byte first: bytes 3 and 232 give 3 * 256 + 232 = 1000.
            v = 256 * src.image[static_cast<size_t>(at)] + src.image[static_cast<size_t>(at) + 1];
        }
        return QString::number(v) + u' ' + unit;
    }
    case Stat::EscTemp:
    case Stat::MotorTemp: {
        // The ESC temperature is read from infobuf bytes 1..3 and the motor temperature from bytes
        // 4..6.
        const size_t from = StatOf(item) == Stat::EscTemp ? 1 : 4;
        const QString t = src.demo ? zero : SourceText(src.infobuf, from, 3);
        if (NoFigure(t, 3)) return {};
        const std::optional<int> v = Whole(t);
        if (!v) return {};
        // Celsius to Fahrenheit: 25 gives 25 * 1.8 + 32 = 77, shown as "77.00".
        const double f = *v * 1.8 + 32;
        return QString::number(*v) + u' ' + unit1 + QStringLiteral(" / ") + FormatFixed(f, 2) + u' ' + unit2;
    }
    case Stat::Voltage: {
        const QString t = src.demo ? zero : SourceText(src.infobuf, 7, 3);
        if (NoFigure(t, 3)) return {};
        const std::optional<int> v = Whole(t);
        if (!v) return {};
        // The field holds tenths of a volt: "111" gives "11.10".
        return FormatFixed(*v / 10.0, 2) + u' ' + unit;
    }
    case Stat::Rpm: {
        const QString t = src.demo ? zero : SourceText(src.infobuf, 10, 6);
        if (NoFigure(t, 6)) return {};
        const std::optional<int> v = Whole(t);
        if (!v) return {};
        return QString::number(*v) + u' ' + unit;
    }
    case Stat::Current: {
        if (src.demo || src.maxValues.size() < 5) return {};
        QString t;
        for (size_t i = 0; i < 5; ++i) {
            const uint8_t b = src.maxValues[i];
            // A single non-digit among the five bytes drops the whole figure, so toInt only ever
            // sees digits.
            if (b < '0' || b > '9') return {};
            t += QChar(b);
        }
        // Tenths of an ampere: "00123" gives "12.30".
        return FormatFixed(t.toInt() / 10.0, 2) + u' ' + unit;
    }
    }
    return {};
}
