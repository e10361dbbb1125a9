/*
 * Reads the feature switches of config.dat. ReadFeatureSwitchesFile reads at most
 * FeatureFileReadLimit bytes and passes them to ReadFeatureSwitches. That parser works on a copy,
 * so a failure partway leaves no half-set switches. Parsing trims the text, decodes it as strict
 * Base64, reduces it to ASCII, parses the JSON and judges each element's on-off value by its JSON
 * text. Any failure puts the defaults back.
 */
#include "featureswitches.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {

bool IsBase64Char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// Standard alphabet with its padding; anything else is not config.dat text.
bool DecodeStrictBase64(const QByteArray& text, QByteArray* out)
{
    // Length must be a multiple of four; e.g. 18 characters fail before any decoding.
    if (text.size() % 4 != 0) return false;
    qsizetype padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    for (qsizetype i = 0; i < text.size() - padding; ++i)
        if (!IsBase64Char(text[i])) return false;
    const auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok) return false;
    *out = result.decoded;
    return true;
}

// The decoded text is taken as ASCII: every other character becomes one "?".
QByteArray ToAscii(const QByteArray& utf8)
{
    const QString text = QString::fromUtf8(utf8);
    QByteArray ascii;
    ascii.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A surrogate pair is one character and becomes a single "?", not two.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        ascii.append(c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '?');
    }
    return ascii;
}

// The JSON text of a value; a string keeps its quotes, so "on" and "none" count
// and true does not.
QByteArray JsonText(const QJsonValue& value)
{
    // Wrapping the value in an array lets a scalar be serialised. E.g. "none" gives ["none"],
    // which contains "on", while true gives [true] and "off" gives ["off"], which do not.
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
}

bool Parse(const QByteArray& fileBytes, FeatureSwitches& switches)
{
    QByteArray decoded;
    // Blanks and line ends around the text (an editor's final newline) are not part of it.
    if (!DecodeStrictBase64(fileBytes.left(FeatureFileReadLimit).trimmed(), &decoded)) return false;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(ToAscii(decoded), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
    const QJsonValue data = doc.object().value(QStringLiteral("Data"));
    if (!data.isArray()) return false;
    const QJsonArray array = data.toArray();
    for (qsizetype i = 0; i < array.size() && i < FeatureSwitchCount; ++i) {
        // One element that is not an object, or that lacks on-off, fails the whole file, even
        // after earlier switches were set in the copy.
        if (!array[i].isObject()) return false;
        const QJsonObject element = array[i].toObject();
        if (!element.contains(QStringLiteral("on-off"))) return false;
        switches[static_cast<size_t>(i)] = JsonText(element.value(QStringLiteral("on-off"))).contains("on");
    }
    return true;
}

} // namespace

bool ReadFeatureSwitches(const QByteArray& fileBytes, FeatureSwitches& switches)
{
    // Starting from the caller's values lets switches without an element keep them.
    FeatureSwitches read = switches;
    if (!Parse(fileBytes, read)) {
        switches = DefaultFeatureSwitches;
        return false;
    }
    switches = read;
    return true;
}

FeatureFileResult ReadFeatureSwitchesFile(const QString& path, FeatureSwitches& switches)
{
    QFile file(path);
    // A file that cannot be opened leaves the switches as the caller had them.
    if (!file.open(QIODevice::ReadOnly)) return FeatureFileResult::Missing;
    const QByteArray bytes = file.read(FeatureFileReadLimit);
    // A read error resets the switches to their defaults, as malformed content does.
    if (file.error() != QFileDevice::NoError) {
        switches = DefaultFeatureSwitches;
        return FeatureFileResult::Failed;
    }
    return ReadFeatureSwitches(bytes, switches) ? FeatureFileResult::Read : FeatureFileResult::Failed;
}
