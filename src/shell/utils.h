#pragma once
// Text, hex and value-list helpers shared by every subsystem.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>
#include <string>

// A definition text (value list, range) that cannot be expanded.
class ValueListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Hex text to bytes. Returns the byte count; -1 for a text shorter than two
// characters or holding a non-hex digit, -2 for an odd length, -3 when the
// bytes would not fit into `capacity` (nothing is written then).
int HtoD(const char* hexText, uint8_t* out, int capacity);
int HexDigitValue(char c);
// Two upper-case digits per byte and a terminating zero; returns 2 x length.
int BytesToHex(const uint8_t* data, int length, char* out);
QByteArray BytesToHexString(const void* data, int length);

QStringList SplitText(const QString& delimiter, const QString& text, int limit);
// Throws ValueListError for an unreadable range, a step of 0 or less, or a
// range that would expand past MaxValueListEntries options.
QStringList ExpandValueList(const QString& spec);
constexpr int MaxValueListEntries = 10000;

std::string ByteToBinaryText(int value);
bool TestBit(int value, int bit);

void ListIniFiles(const QString& folder, QStringList& out);
// Throws std::runtime_error when the file cannot be opened; a read failure gives an empty array.
QByteArray ReadWholeFile(const QString& path);

// Code-page conversions. The "ANSI" code page is the locale's (UTF-8 on current systems).
std::string AnsiToUtf8(const std::string& text);
std::wstring Utf8ToWide(const std::string& text);
std::string WideToAnsi(const std::wstring& text);
std::string Utf8ToAnsi(const std::string& text);

// printf-style formatting, cut to its first 255 characters.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Decimal numbers in the user's regional format; the C format is accepted too,
// since the side files are written with a decimal point. Neither accepts a
// group separator.
bool ParseDecimal(const QString& text, double* value);
// Definition texts (value lists, limits) are written with a decimal point. In
// a locale whose group separator is a point, "0.125" would read as 125: the
// point is tried first, without group separators, the user's format after it
// (option texts made by FormatFixed are in that format).
bool ParseDefinitionDecimal(const QString& text, double* value);
// How a displayed or stored decimal treats an exact half of its last digit.
// A half is judged on the number's shortest decimal form (0.15 is a half
// at one decimal), so a single-precision value passed as double is judged
// on its own digits (2.675f is 2.67499995..., below the half).
enum class HalfRounding { ToEven, Up };
// Fixed notation with exactly `decimals` digits after the regional decimal
// separator and no thousands separator; halves round to even unless asked.
QString FormatFixed(double value, int decimals, HalfRounding halves = HalfRounding::ToEven);
// The value rounded to `decimals` digits, by the same rule as FormatFixed.
double RoundDecimal(double value, int decimals, HalfRounding halves = HalfRounding::ToEven);
// The shortest decimal form of a number in the regional format: whole
// numbers without decimals, others with as many as needed. The single-
// precision form is taken of the float's own digits (4654.4f, not the
// long tail its double shows).
QString FormatShortest(double value);
QString FormatShortestSingle(float value);
// Whole decimal integer with optional sign, as the definition texts hold them.
bool ParseDecimalInt(const QString& text, int* value);
// A number as an int: truncated toward zero and held within the int range,
// NaN as 0. Numbers from files reach controls and tables through it, since
// converting one beyond the range is undefined.
int TruncToInt(double value);

// The UTF-8 form of text, cut to at most maxBytes without splitting a character.
QByteArray Utf8Prefix(const QString& text, int maxBytes);
// Whether the bytes are well-formed UTF-8 (an empty text is).
bool IsUtf8(QByteArrayView bytes);
