/*
 * Shared helpers for hex text, splitting delimited text, expanding value lists, bit tests, file
 * reading, text encodings, and number parsing and formatting. ExpandValueList passes each range
 * entry to AddRange, which reads its bounds with ReadSingle and writes each value with
 * FormatFixed. FormatFixed and RoundDecimal both round through RoundedDigits on the shortest
 * decimal form, so a shown number and a returned number round the same way. Both parsers reject
 * group separators and differ only in whether the C or the system locale is tried first.
 */
#include "utils.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string>

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

int HtoD(const char* hexText, uint8_t* out, int capacity)
{
    const size_t n = hexText ? std::strlen(hexText) : 0;
    // Empty text and a single character both give -1, the same code as a bad digit; odd lengths
    // give -2 and too small a buffer gives -3.
    if (n <= 1) return -1;
    if (n % 2 != 0) return -2;
    if (n / 2 > static_cast<size_t>(capacity < 0 ? 0 : capacity)) return -3;
    for (size_t i = 0; i < n / 2; ++i) {
        const int hi = HexDigitValue(hexText[2 * i]);
        const int lo = HexDigitValue(hexText[2 * i + 1]);
        // Pairs before a bad digit are already written to out when -1 is returned.
        if (hi < 0 || lo < 0) return -1;
        out[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return static_cast<int>(n / 2);
}

// out needs room for 2 * length + 1 characters; digits are uppercase, and a zero or negative
// length writes only the terminator.
int BytesToHex(const uint8_t* data, int length, char* out)
{
    static const char digits[] = "0123456789ABCDEF";
    if (length <= 0) {
        out[0] = '\0';
        return 0;
    }
    for (int i = 0; i < length; ++i) {
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 0x0F];
    }
    out[2 * length] = '\0';
    return 2 * length;
}

QByteArray BytesToHexString(const void* data, int length)
{
    if (length <= 0) return {};
    return QByteArray(static_cast<const char*>(data), length).toHex().toUpper();
}

namespace {

// One-character delimiter, strict: every delimiter ends a part, empty parts stay,
// a part opening with a double quote is a quoted text ("" inside is one quote).
QStringList SplitStrict(QChar delimiter, const QString& text)
{
    QStringList parts;
    const int n = text.size();
    int p = 0;
    while (p < n) {
        QString part;
        // A quoted part ends at the first lone quote and a doubled quote adds one: a,"x""y", gives
        // a, x"y and a trailing empty part.
        if (text[p] == u'"') {
            ++p;
            while (p < n) {
                if (text[p] == u'"') {
                    if (p + 1 < n && text[p + 1] == u'"') {
                        part += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                part += text[p++];
            }
        } else {
            const int start = p;
            while (p < n && text[p] != delimiter) ++p;
            part = text.mid(start, p - start);
        }
        parts << part;
        if (p < n && text[p] == delimiter) {
            ++p;
            // A delimiter at the very end still adds an empty part, while empty text gives no
            // parts at all.
            if (p == n) parts << QString();
        }
    }
    return parts;
}

QStringList SplitLong(const QString& delimiter, const QString& text, int limit)
{
    QStringList parts;
    QString rest = text;
    for (;;) {
        const int at = rest.indexOf(delimiter);
        // With a positive limit the last allowed part takes the rest unsplit: "a::b::c" with limit
        // 2 gives "a" and "b::c".
        const bool lastAllowed = limit > 0 && parts.size() + 1 == limit;
        if (at < 0 || lastAllowed) {
            parts << rest;
            break;
        }
        parts << rest.left(at);
        rest = rest.mid(at + delimiter.size());
    }
    // A positive limit also pads with empty parts, so limit 4 on "a::b::c" gives "a", "b", "c",
    // "". Limit 0 drops trailing empty parts, and a negative limit keeps them all.
    if (limit > 0) {
        while (parts.size() < limit) parts << QString();
    } else if (limit == 0) {
        while (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast();
    }
    return parts;
}

float ReadSingle(const QString& text)
{
    double v = 0;
    // "inf" and "nan" read as numbers, and a huge one becomes infinite in single precision.
    if (!ParseDefinitionDecimal(text, &v) || !std::isfinite(static_cast<float>(v)))
        throw ValueListError(QStringLiteral("'%1' is not a valid number").arg(text).toStdString());
    return static_cast<float>(v);
}

// Two decimals, as whole hundredths, so both ends of a range compare at one rounding.
// Kept in double: any single-precision value fits, where a long long would not.
double Hundredths(float v)
{
    return std::round(static_cast<double>(v) * 100.0);
}

void AddRange(const QString& entry, QStringList& out)
{
    // An entry has the form from-to/step; text before the first "/" holds the bounds and the part
    // after it holds the step.
    const QStringList s = SplitStrict(u'/', entry);
    const QStringList r = SplitStrict(u'-', s.value(0));
    // Without a "-" the text before "/" is added as it stands and no step is read.
    if (r.size() < 2) {
        out << r.value(0);
        return;
    }
    if (s.size() < 2)
        throw ValueListError(QStringLiteral("range '%1' has no step").arg(entry).toStdString());
    const float from = ReadSingle(r[0]);
    const float to = ReadSingle(r[1]);
    const float step = ReadSingle(s[1]);
    // A reversed range adds nothing and throws nothing, and this happens before the step is
    // checked.
    if (Hundredths(from) > Hundredths(to)) return;
    if (!(step > 0.0f))
        throw ValueListError(QStringLiteral("range '%1' has a step of 0 or less").arg(entry).toStdString());
    // The count is checked before any value is added, so a range far too long fails at once
    // instead of after filling the list.
    const double count = (static_cast<double>(to) - from) / step;
    if (count + out.size() > MaxValueListEntries)
        throw ValueListError(QStringLiteral("range '%1' is too long").arg(entry).toStdString());
    // Bounds compare in hundredths, so 0-1/0.1 still ends with 1.0 even if the float sum drifts to
    // 1.0000001; every value is written with one decimal in the system locale.
    for (float v = from; Hundredths(v) <= Hundredths(to);) {
        out << FormatFixed(v, 1);
        // Large numbers can swallow a small step in single precision.
        const float next = static_cast<float>(v + step);
        // A step too small to change v, as with 1 at 1e8, would loop forever, so it is reported as
        // too long.
        if (!(next > v) || out.size() > MaxValueListEntries)
            throw ValueListError(QStringLiteral("range '%1' is too long").arg(entry).toStdString());
        v = next;
    }
}

} // namespace

QStringList SplitText(const QString& delimiter, const QString& text, int limit)
{
    // An empty delimiter gives the whole text as one part, or no parts for empty text.
    if (delimiter.isEmpty()) return text.isEmpty() ? QStringList() : QStringList{text};
    // The limit applies only to delimiters of two or more characters; single characters always use
    // the strict, quote-aware split.
    if (delimiter.size() == 1) return SplitStrict(delimiter[0], text);
    return SplitLong(delimiter, text, limit);
}

QStringList ExpandValueList(const QString& spec)
{
    QStringList out;
    if (spec.isEmpty()) return out;
    // In a "|" list only entries with both "-" and "/" are ranges, so "-5" stays a text; a spec
    // without "|" always goes to AddRange, where a "-" without "/" throws for a missing step.
    if (spec.contains(u'|')) {
        for (const QString& entry : SplitStrict(u'|', spec)) {
            if (entry.contains(u'-') && entry.contains(u'/'))
                AddRange(entry, out);
            else
                out << entry;
        }
    } else {
        AddRange(spec, out);
    }
    return out;
}

std::string ByteToBinaryText(int value)
{
    // Bit k goes to position k, least significant first, and only the low 8 bits count: 6 gives
    // "01100000".
    std::string text(8, '0');
    for (int k = 0; k < 8; ++k)
        if (value & (1 << k)) text[k] = '1';
    return text;
}

bool TestBit(int value, int bit)
{
    // The bit number wraps modulo 32 with negatives folded up, so -1 tests bit 31 and 33 tests bit
    // 1.
    const unsigned shift = static_cast<unsigned>(((bit % 32) + 32) % 32);
    return (static_cast<uint32_t>(value) >> shift) & 1u;
}

void ListIniFiles(const QString& folder, QStringList& out)
{
    QDir dir(folder);
    if (!dir.exists()) return;
    // Hidden and system files are listed too, sorted by name and appended as full paths; a missing
    // folder leaves out unchanged.
    const QStringList names = dir.entryList({QStringLiteral("*.ini")},
                                            QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) out << dir.filePath(name);
}

QByteArray ReadWholeFile(const QString& path)
{
    QFile f(path);
    // Failing to open throws, while a failure during the read returns empty data, so callers
    // cannot tell a read error from an empty file.
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()).toStdString());
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError) return {};
    return data;
}

std::string AnsiToUtf8(const std::string& text)
{
    // "Ansi" here means the system's local 8-bit encoding as Qt sees it.
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())).toUtf8().toStdString();
}

std::wstring Utf8ToWide(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdWString();
}

std::string WideToAnsi(const std::wstring& text)
{
    return QString::fromStdWString(text).toLocal8Bit().toStdString();
}

std::string Utf8ToAnsi(const std::string& text)
{
    return WideToAnsi(Utf8ToWide(text));
}

std::string FormatText(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the full needed length, but buffer keeps at most 255 characters, so longer
    // results come back cut to that length.
    if (n < 0) return {};
    return std::string(buffer);
}

bool ParseDecimal(const QString& text, double* value)
{
    // A group separator is no part of a number read: "1,500" is not 1500,
    // in any format.
    QLocale regional = QLocale::system();
    regional.setNumberOptions(regional.numberOptions() | QLocale::RejectGroupSeparator);
    QLocale point = QLocale::c();
    point.setNumberOptions(point.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    // Trimmed text is read in the system locale first and then with a point, so "1.5" is read in
    // any locale. value is written only on success and may be null.
    const QString t = text.trimmed();
    double v = regional.toDouble(t, &ok);
    if (!ok) v = point.toDouble(t, &ok);
    if (ok && value) *value = v;
    return ok;
}

bool ParseDefinitionDecimal(const QString& text, double* value)
{
    QLocale point = QLocale::c();
    point.setNumberOptions(point.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    // The point form is tried first, which fixes the meaning of definition-file numbers; only when
    // it fails does the regional reading apply, so in a comma-decimal locale "1,5" still reads as
    // 1.5.
    const double v = point.toDouble(text.trimmed(), &ok);
    if (ok) {
        if (value) *value = v;
        return true;
    }
    return ParseDecimal(text, value);
}

QByteArray Utf8Prefix(const QString& text, int maxBytes)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken as one unit, so a character is never split; the first
        // character that does not fit ends the prefix, and a maxBytes of 0 or less gives empty
        // output.
        const qsizetype len = (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
        const QByteArray ch = text.mid(i, len).toUtf8();
        if (out.size() + ch.size() > maxBytes) break;
        out += ch;
        i += len;
    }
    return out;
}

bool IsUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    Q_UNUSED(decoded);
    // Only the error flag is wanted; the decoded text is discarded, and empty input counts as
    // UTF-8.
    return !decoder.hasError();
}

namespace {

// The digits of |value| rounded to `decimals` places, without the decimal
// point: the last `decimals` characters are the fraction.
std::string RoundedDigits(double value, int decimals, HalfRounding halves)
{
    // The rounding works on the shortest decimal form of the number, the one a
    // user reads, so that 0.25 and 0.15 are halves like 2.5.
    char buf[64];
    const auto conv = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const std::string sci(buf, conv.ptr);
    const size_t e = sci.find('e');
    std::string mantissa = sci.substr(0, e);
    mantissa.erase(std::remove(mantissa.begin(), mantissa.end(), '.'), mantissa.end());
    // The shortest scientific form of 0.25 is "2.5e-01", giving mantissa "25" and point 0, so
    // whole is "0" and fraction is "25".
    const long point = std::stol(sci.substr(e + 1)) + 1;   // digits before the decimal point

    std::string whole;
    std::string fraction;
    const long digits = static_cast<long>(mantissa.size());
    if (point <= 0) {
        whole = "0";
        fraction = std::string(static_cast<size_t>(-point), '0') + mantissa;
    } else if (point >= digits) {
        whole = mantissa + std::string(static_cast<size_t>(point - digits), '0');
    } else {
        whole = mantissa.substr(0, static_cast<size_t>(point));
        fraction = mantissa.substr(static_cast<size_t>(point));
    }
    const size_t keep = static_cast<size_t>(decimals);
    std::string kept = whole + fraction.substr(0, std::min(keep, fraction.size()));
    if (fraction.size() < keep) kept.append(keep - fraction.size(), '0');
    const std::string rest = fraction.size() > keep ? fraction.substr(keep) : std::string();
    bool up = false;
    if (!rest.empty()) {
        if (rest[0] > '5')
            up = true;
        else if (rest[0] == '5')
            up = halves == HalfRounding::Up || rest.find_first_not_of('0', 1) != std::string::npos ||
                 (kept.back() - '0') % 2 == 1;
    }
    if (up) {
        size_t i = kept.size();
        while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
        if (i == 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[i - 1];
    }
    return kept;
}

} // namespace

QString FormatFixed(double value, int decimals, HalfRounding halves)
{
    const QLocale locale = QLocale::system();
    // Infinities, NaN and negative decimal counts go to QLocale instead; group separators are
    // stripped there as well.
    if (!std::isfinite(value) || decimals < 0)
        return locale.toString(value, 'f', std::max(decimals, 0)).remove(locale.groupSeparator());

    const std::string kept = RoundedDigits(value, decimals, halves);
    const size_t keep = static_cast<size_t>(decimals);
    const size_t wholeLength = kept.size() - keep;
    QString out = QString::fromLatin1(kept.substr(0, wholeLength));
    // The whole part is never grouped, and the decimal point is the system locale's.
    if (keep > 0) out += locale.decimalPoint() + QString::fromLatin1(kept.substr(wholeLength));
    // A number that rounds to zero carries no sign.
    if (value < 0 && kept.find_first_not_of('0') != std::string::npos) out.prepend(locale.negativeSign());
    return out;
}

double RoundDecimal(double value, int decimals, HalfRounding halves)
{
    if (!std::isfinite(value) || decimals < 0) return value;
    std::string kept = RoundedDigits(value, decimals, halves);
    const size_t keep = static_cast<size_t>(decimals);
    if (keep > 0) kept.insert(kept.size() - keep, 1, '.');
    double out = 0;
    // from_chars reads the point form in every locale, and the sign is put back from the input
    // value.
    std::from_chars(kept.data(), kept.data() + kept.size(), out);
    return value < 0 ? -out : out;
}

namespace {

template <class Number>
QString ShortestText(Number value)
{
    const QLocale locale = QLocale::system();
    if (!std::isfinite(value)) return locale.toString(static_cast<double>(value));
    char buf[400];
    // Fixed notation without a precision gives the shortest text that reads back to the same
    // value. Keeping the float type means 0.1f prints as "0.1"; 400 characters hold the longest
    // double in fixed form.
    const auto conv = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    QString out = QString::fromLatin1(buf, static_cast<int>(conv.ptr - buf));
    if (out == QLatin1String("-0")) out = QStringLiteral("0");
    out.replace(u'.', locale.decimalPoint());
    // The "-0" check runs before localisation, and signs and points are then swapped for the
    // system locale's.
    out.replace(u'-', locale.negativeSign());
    return out;
}

} // namespace

QString FormatShortest(double value) { return ShortestText(value); }
QString FormatShortestSingle(float value) { return ShortestText(value); }

bool ParseDecimalInt(const QString& text, int* value)
{
    bool ok = false;
    // Base 10 after trimming; text outside int range fails, and value is written only on success.
    const int v = text.trimmed().toInt(&ok, 10);
    if (ok && value) *value = v;
    return ok;
}

int TruncToInt(double value)
{
    // NaN gives 0 and values beyond int are clamped; anything else truncates toward zero, so -2.7
    // gives -2.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}
