// Page controls back into the parameter image, before the settings write.

#include "imagebytes.h"
#include "itemkinds.h"
#include "parampages.h"

#include "shell/utils.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Blanks and control characters off both ends.
QString TrimBlanks(const QString& text)
{
    // Every character at or below 0x20 counts as a blank, so "\t Race \n" becomes "Race".
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text[b].unicode() <= 0x20) ++b;
    while (e > b && text[e - 1].unicode() <= 0x20) --e;
    return text.mid(b, e - b);
}

// Why a write was refused, in the user's language (lang.ini, section common).
QString Refusal(const PageSurface& s, const char* key, const char* english)
{
    // The English text goes to LangText as its second argument, alongside the lang.ini key.
    return s.LangText(QLatin1String(key), QString::fromUtf8(english));
}

QString Refused(const PageSurface& s, const QString& why)
{
    // Wraps a reason into the write_refused sentence through its %1.
    return Refusal(s, "write_refused", "The settings were not written: %1").arg(why);
}

// Collects the writes in a copy of the image; the first failure stops them.
class ImageWriter {
public:
    // m_copy is declared before m_bytes, so the vector exists when the span over it is taken.
    // Reordering these fields would break this. All bounds checks measure the copy, which has the
    // image's size.
    ImageWriter(std::span<uint8_t> image, const PageSurface& surface)
        : m_copy(image.begin(), image.end()), m_bytes(m_copy), m_surface(surface)
    {
    }

    bool failed() const { return !m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    void Fail(const QString& why)
    {
        // Only the first reason is kept; later failures cannot replace it.
        if (m_error.isEmpty()) m_error = Refused(m_surface, why);
    }
    void Fail(const char* key, const char* english, const QString& arg1 = {}, const QString& arg2 = {})
    {
        QString why = Refusal(m_surface, key, english);
        // A default QString{} is null, so an argument left out is never substituted. An empty but
        // non-null string still fills its %n.
        if (!arg1.isNull()) why = why.arg(arg1);
        if (!arg2.isNull()) why = why.arg(arg2);
        Fail(why);
    }

    void Byte(int64_t offset, int value, const QString& what)
    {
        if (failed()) return;
        if (!m_bytes.Has(offset, 1)) return NoRoom(what);
        m_copy[static_cast<size_t>(offset)] = static_cast<uint8_t>(value & 0xFF);
    }
    void Word(int64_t offset, int value, const QString& what)
    {
        // High byte first, as ImageBytes::Word reads it. Each half is checked on its own, but any
        // failure stops the commit, so a half-written word never reaches the image.
        Byte(offset, value >> 8, what);
        Byte(offset + 1, value, what);
    }
    void Bytes(int64_t offset, const std::vector<uint8_t>& data, const QString& what)
    {
        if (failed()) return;
        if (!m_bytes.Has(offset, static_cast<int64_t>(data.size())))
            return NoRoom(what);
        std::copy(data.begin(), data.end(), m_copy.begin() + offset);
    }
    // Copies the whole buffer back. The span passed here is the one the writer was built from, so
    // the sizes match.
    void CommitTo(std::span<uint8_t> image) const { std::copy(m_copy.begin(), m_copy.end(), image.begin()); }

private:
    void NoRoom(const QString& what)
    {
        Fail("write_refused_no_room", "the parameter image has no room for \"%1\".", what);
    }

    std::vector<uint8_t> m_copy;
    ImageBytes m_bytes;
    const PageSurface& m_surface;
    QString m_error;
};

} // namespace

// An aero unit never carries curve tables, whatever family its hardware maps to.
bool WriteCarriesCurveTables(const QByteArray& model, const QByteArray& hardware)
{
    if (IsAeroUnitModel(model)) return false;
    const ImageFamily family = FamilyOf(model, hardware);
    return family == ImageFamily::RoadEsc || family == ImageFamily::Corvelle;
}

// Recomputes the count-based layout as CurveBase does, because the offsets used below depend on
// it. Unlike the fill, a header outside the image only gives a count of 0 here.
WriteBackResult ParameterPages::FillComponentToParameter(DeviceView device)
{
    ImageLayout& l = device.layout;
    const ImageBytes img(device.image);
    int count = img.Byte(int64_t{l.m_headerOffset} + 1);
    if (count < 0) count = 0;
    int curveBase = 32;
    if (device.countLayout) {
        curveBase = count;
        l.m_settingsLength = count + 656;
        l.m_maximaOffset = l.m_defaultsOffset + 2 * count;
    }

    // Refuses before any control is read when the last fill found a mismatch.
    if (m_paramError)
        return {false, Refused(m_surface, Refusal(m_surface, "write_refused_mismatch",
                                                  "the device's values do not match its definition."))};

    PageSurface& s = m_surface;
    ImageWriter w(device.image, s);
    const int items = std::min(m_definition.itemCount, ItemRecords);
    const int64_t V = l.m_valuesOffset;
    auto nameOf = [&](int j) { return ItemName(m_definition.items[static_cast<size_t>(j)], m_chinese); };
    // The selected index, or a failure when nothing is chosen: an index of -1
    // would reach the device as 0xFF.
    auto selected = [&](int j) {
        const int index = s.ComboIndex(ComboName(j));
        if (index < 0) w.Fail("write_refused_no_choice", "nothing is chosen for \"%1\".", nameOf(j));
        return index;
    };
    auto unitValue = [&](int j) {
        const ITEM& it = m_definition.items[static_cast<size_t>(j)];
        const int index = selected(j);
        if (w.failed()) return 0;
        // An index beyond the list gives an empty entry, and UnitEntryValue then decides whether
        // it is a value.
        const QString entry = s.ComboItems(ComboName(j)).value(index);
        const std::optional<int> v = UnitEntryValue(entry, ItemUnit(it, m_chinese));
        if (!v) w.Fail("write_refused_not_a_value", "\"%1\" is not a value of \"%2\".", entry, nameOf(j));
        return v.value_or(0);
    };
    // Only the curve-table families trim the name; the others write it as typed. An empty name
    // gives 15 blanks.
    auto modeRow = [&](bool trimmed) {
        if (!m_definition.site.enabled || !s.Has(ModeComboName, ControlKind::Combo)) return;
        const int mode = s.ComboIndex(ModeComboName);
        if (mode < 0) return w.Fail("write_refused_no_mode", "no settings mode is chosen.");
        w.Byte(l.m_settingsStart, mode, QStringLiteral("Mode"));
        // Fifteen bytes, blank-padded; a longer name is cut at a character boundary.
        const QString text = s.Has(ModeNameBox, ControlKind::TextBox) ? s.Text(ModeNameBox) : QString();
        const QByteArray name = Utf8Prefix(trimmed ? TrimBlanks(text) : text, 15);
        std::vector<uint8_t> field(15, 0x20);
        std::copy(name.begin(), name.end(), field.begin());
        w.Bytes(int64_t{l.m_settingsStart} + 1, field, QStringLiteral("Mode"));
    };

    // Aero units write only the raw selected index per combo, with no mode row and no min shift.
    // Mode 10 is written here, unlike in the other branches.
    if (IsAeroUnitModel(device.model)) {
        for (int j = 0; j < items && !w.failed(); ++j) {
            if (m_definition.items[static_cast<size_t>(j)].mode == 7 || !s.Has(ComboName(j), ControlKind::Combo))
                continue;
            const int index = selected(j);
            w.Byte(V + j, index, nameOf(j));
        }
    } else if (WriteCarriesCurveTables(device.model, device.hardware)) {
        modeRow(true);
        int t256 = 0;
        int t128 = 0;
        int t64 = 0;
        // Table offsets follow the same rules as FillLongFamilies, so each table goes back to
        // where it was read.
        const int64_t tables = V + curveBase;
        for (int j = 0; j < items && !w.failed(); ++j) {
            const ITEM& it = m_definition.items[static_cast<size_t>(j)];
            const bool hasCombo = s.Has(ComboName(j), ControlKind::Combo);
            int min = 0;
            const bool minOk = it.min == QStringLiteral("0") || ParseDecimalInt(it.min, &min);
            // The selection byte and the table are written only when the item has a combo. A
            // missing text box keeps the selection but leaves the table bytes unchanged.
            auto table = [&](int64_t offset, int length) {
                if (!hasCombo) return;
                w.Byte(V + j, selected(j), nameOf(j));
                if (w.failed() || !s.Has(EditName(j), ControlKind::TextBox)) return;
                const QByteArray hex = s.Text(EditName(j)).toLatin1();
                std::vector<uint8_t> bytes(static_cast<size_t>(length));
                // Exactly the table's size in hex digits, or nothing is written.
                if (HtoD(hex.constData(), bytes.data(), length) != length)
                    return w.Fail("write_refused_curve", "the curve table of \"%1\" is damaged (%2 bytes expected).",
                                  nameOf(j), QString::number(length));
                w.Bytes(offset, bytes, nameOf(j));
            };
            switch (it.mode) {
            case 3:
            case 9:
                table(tables + 512 + t128, 128);
                t128 += 128;
                break;
            case 4:
            case 8:
                table(tables + t256, 256);
                t256 += 256;
                break;
            case 12:
                table(tables + 512 + t64, 64);
                t64 += 64;
                break;
            case 5:
            case 6:
                if (s.Has(EditName(j), ControlKind::TrackBar))
                    w.Byte(V + j, TrackBarDeviceValue(s.TrackValue(EditName(j))), nameOf(j));
                break;
            case 7:
            case 10:
                break;
            case 13:
                if (hasCombo) {
                    const int v = unitValue(j);
                    w.Byte(V + j, v, nameOf(j));
                }
                break;
            default:   // 0, 1, 2, 11, 14 and above
                if (hasCombo) {
                    if (!minOk) {
                        w.Fail("write_refused_no_minimum", "the lowest value of \"%1\" is not a number.", nameOf(j));
                        break;
                    }
                    const int index = selected(j);
                    // Index 5 with min 10 stores 15, which the fill turns back into index 5.
                    w.Byte(V + j, index + min, nameOf(j));
                }
                break;
            }
        }
    } else {
        modeRow(false);
        for (int j = 0; j < items && !w.failed(); ++j) {
            const ITEM& it = m_definition.items[static_cast<size_t>(j)];
            if (it.mode == 7 || it.mode == 10 || !s.Has(ComboName(j), ControlKind::Combo)) continue;
            // Unit combos store the value their entry names; other combos store the index itself.
            const int value = it.mode == 13 ? unitValue(j) : selected(j);
            w.Byte(V + j, value, nameOf(j));
            if (it.mode != 1 && it.mode != 2) continue;
            const QStringList entries = s.ComboItems(ComboName(j));
            const bool onCustom = !entries.isEmpty() && s.ComboIndex(ComboName(j)) == entries.size() - 1;
            if (!onCustom || !s.Has(EditName(j), ControlKind::SpinBox)) continue;
            const double spin = s.SpinValue(EditName(j));
            const double scaled = it.mode == 2 ? spin * 10.0 : spin;
            // Rounds to the nearest integer: 12.5 in mode 2 becomes 125. The word is stored high
            // byte first, where FillOtherFamilies reads it.
            w.Word(V + 16 + 2 * j, TruncToInt(std::nearbyint(scaled)), nameOf(j));
        }
    }

    // The image is changed only when every write succeeded; a refusal leaves it exactly as it was.
    if (w.failed()) return {false, w.error()};
    w.CommitTo(device.image);
    return {};
}
