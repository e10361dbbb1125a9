// The text helpers every definition text goes through: value lists, hex
// texts, numbers, splitting, unit entries, and the log escape.

#include "fuzzsupport.h"

#include "params/itemkinds.h"
#include "shell/logger.h"
#include "shell/utils.h"

#include <cstdlib>
#include <optional>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    FuzzInput in(data, size);
    const uint8_t capacity = in.Byte();
    const QByteArray raw = in.Rest();
    const QString text = QString::fromUtf8(raw);

    try {
        // The bound holds per range, not for the whole list.
        const QStringList entries = ExpandValueList(text);
        for (const QString& e : entries.mid(0, 64)) {
            UnitEntryValue(e, QStringLiteral("rpm"));
            UnitEntryValue(e, QString());
            PlainEntry(e);
            // A frequency entry's number, as the charts scale it.
            if (const std::optional<double> f = LeadingNumber(e)) TruncToInt(2 * *f * 10);
        }
    } catch (const ValueListError&) {
    }
    ExpandItemValues(text);

    // Hex text into a buffer of the given size: never past it.
    std::vector<uint8_t> out(capacity);
    const QByteArray hex = raw + '\0';
    const int n = HtoD(hex.constData(), out.data(), capacity);
    if (n > capacity) std::abort();

    SplitText(QStringLiteral(","), text, 0);
    SplitText(QStringLiteral("|"), text, capacity % 8);
    int i = 0;
    ParseDecimalInt(text, &i);
    double d = 0;
    if (ParseDecimal(text, &d)) {
        FormatFixed(d, capacity % 6);
        TruncToInt(d);
    }
    IniFile::ParseInteger(text, &i);

    const QString escaped = EscapeForLog(text);
    for (const QChar c : escaped)
        if (c.category() == QChar::Other_Control) std::abort();
    return 0;
}
