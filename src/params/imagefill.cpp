// Parameter image to page controls.

#include "imagebytes.h"
#include "itemkinds.h"
#include "parampages.h"

#include "shell/logger.h"
#include "shell/utils.h"

#include <array>
#include <cmath>

namespace {

// Pairs a combo's default entry with its maximum; FillAeroUnit passes them as FillValueCombo's def
// and max arguments, since only the current value comes from the image.
struct AeroCombo {
    int def;
    int max;
};
// Fixed defaults and maxima of the aero units' combos cbItem0 onwards.
constexpr std::array<AeroCombo, 7> AeroFirst = {{{0, 2}, {0, 2}, {0, 2}, {2, 3}, {0, 2}, {1, 3}, {0, 2}}};
// One entry per combo, read in order from the start of the values area, so the second generation
// fills eight combos against the first generation's seven.
constexpr std::array<AeroCombo, 8> AeroSecond = {{{1, 3}, {0, 2}, {0, 3}, {0, 3}, {0, 2}, {1, 3}, {1, 3}, {1, 2}}};

// Curve tables appear as hex text in the item's text box; the write-back parses the same text back
// with HtoD and needs exactly two digits per byte.
QString HexOf(std::span<const uint8_t> bytes)
{
    return QString::fromLatin1(BytesToHexString(bytes.data(), static_cast<int>(bytes.size())));
}

} // namespace

// m_paramError is cleared only here, and the fillers only ever set it. FillComponentToParameter
// refuses every write while it is set, so one unreadable byte blocks writing until a later fill
// runs clean.
void ParameterPages::FillParameterToComponent(DeviceView device)
{
    LOGLINE(QStringLiteral("FillParameterToComponent开始"));
    m_paramError = false;
    const ImageFamily family = FamilyOf(device.model, device.hardware);
    switch (family) {
    case ImageFamily::AeroUnitFirst:
        FillAeroUnit(device, false);
        break;
    case ImageFamily::AeroUnitSecond:
        FillAeroUnit(device, true);
        break;
    case ImageFamily::RoadEsc:
    case ImageFamily::Corvelle:
        FillLongFamilies(device, family);
        break;
    case ImageFamily::Other:
        FillOtherFamilies(device);
        break;
    }
    ApplyLinkedItems(device);
    LOGLINE(QStringLiteral("FillParameterToComponent结束"));
}

// Reads byte m_valuesOffset + j for combo j. Every combo is filled as held by the device (last
// argument true), whatever the device's item count byte says.
void ParameterPages::FillAeroUnit(DeviceView& device, bool secondGeneration)
{
    const ImageBytes img(device.image);
    const std::span<const AeroCombo> table =
        secondGeneration ? std::span<const AeroCombo>(AeroSecond) : std::span<const AeroCombo>(AeroFirst);
    for (size_t j = 0; j < table.size(); ++j) {
        // The values area: bytes 7 onwards in protocol A, where the write-back
        // puts them in either protocol.
        const int current = img.Byte(int64_t{device.layout.m_valuesOffset} + static_cast<int64_t>(j));
        // A byte outside the image flags the fill, but the remaining combos are still filled.
        if (current < 0) {
            m_paramError = true;
            continue;
        }
        FillValueCombo(ComboName(static_cast<int>(j)), table[j].def, current, table[j].max, true);
    }
}

// The header byte counts the modes beyond the first: n = 2 gives the entries Mode 1 to Mode 3. The
// list is rebuilt only when its size differs, so a matching list keeps its entries.
void ParameterPages::FillModeRow(DeviceView& device)
{
    if (!m_definition.site.enabled || !m_surface.Has(ModeComboName, ControlKind::Combo)) return;
    const ImageBytes img(device.image);
    const ImageLayout& l = device.layout;
    const int n = img.Byte(l.m_headerOffset);
    const int mode = img.Byte(l.m_settingsStart);
    if (n < 0 || mode < 0) {
        m_paramError = true;
        return;
    }
    if (m_surface.ComboItems(ModeComboName).size() != n + 1) {
        QStringList modes;
        for (int i = 1; i <= n + 1; ++i) modes << QStringLiteral("Mode %1").arg(i);
        m_surface.SetComboItems(ModeComboName, modes);
    }
    // A mode byte the selector cannot show would be replaced by another mode
    // on the next write.
    if (mode >= m_surface.ComboItems(ModeComboName).size())
        m_paramError = true;
    else if (m_surface.ComboIndex(ModeComboName) != mode)
        m_surface.SetComboIndex(ModeComboName, mode);

    // The 15 bytes after the mode byte hold the mode name. The text ends at the first NUL, or
    // takes all 15 bytes when there is none.
    const std::span<uint8_t> raw = img.Slice(int64_t{l.m_settingsStart} + 1, 15);
    if (raw.empty()) {
        m_paramError = true;
        return;
    }
    QByteArray name(reinterpret_cast<const char*>(raw.data()), static_cast<qsizetype>(raw.size()));
    const qsizetype nul = name.indexOf('\0');
    if (nul >= 0) name.truncate(nul);
    if (m_surface.Has(ModeNameBox, ControlKind::TextBox)) m_surface.SetText(ModeNameBox, QString::fromLocal8Bit(name));
}

// The device's own item count. A count above what the definition allows, or
// a header outside the image, makes the image unfit for the definition.
int ParameterPages::DeviceItemCount(const DeviceView& device)
{
    // The byte after the mode count. A count above maxItems is flagged but still returned, so the
    // items are filled before the write is refused.
    int count = ImageBytes(device.image).Byte(int64_t{device.layout.m_headerOffset} + 1);
    if (count < 0) {
        m_paramError = true;
        count = 0;
    }
    if (count > m_definition.maxItems) m_paramError = true;
    return count;
}

// Without countLayout, the curve tables start 32 bytes after the values. With it, they start count
// bytes after, and the layout is resized: count 40 gives a settings length of 696 and maxima 80
// bytes past the defaults. FillComponentToParameter repeats this computation.
int ParameterPages::CurveBase(DeviceView& device, int count)
{
    if (!device.countLayout) return 32;
    ImageLayout& l = device.layout;
    l.m_settingsLength = count + 656;
    l.m_maximaOffset = l.m_defaultsOffset + 2 * count;
    // The settings write sends this slice; it must lie inside the image.
    if (!ImageBytes(device.image).Has(l.m_settingsStart, l.m_settingsLength)) m_paramError = true;
    return count;
}

void ParameterPages::FillLongFamilies(DeviceView& device, ImageFamily family)
{
    const ImageBytes img(device.image);
    const ImageLayout& l = device.layout;
    FillModeRow(device);

    const int count = DeviceItemCount(device);
    const int curveBase = CurveBase(device, count);
    // 256-byte tables run from here; 128-byte and 64-byte tables run from here + 512. Each size
    // keeps its own running offset, so a second mode-4 item reads tables + 256.
    const int64_t tables = int64_t{l.m_valuesOffset} + curveBase;

    int t256 = 0;
    int t128 = 0;
    int t64 = 0;
    const int items = std::min(m_definition.itemCount, ItemRecords);
    for (int j = 0; j < items; ++j) {
        const ITEM& it = m_definition.items[static_cast<size_t>(j)];
        const int d = img.Byte(int64_t{l.m_defaultsOffset} + j);
        const int c = img.Byte(int64_t{l.m_valuesOffset} + j);
        const int m = img.Byte(int64_t{l.m_maximaOffset} + j);
        // Items at or past the device's own count are still filled, but FillValueCombo is told the
        // device does not hold them.
        const bool e = j < count;
        const bool readable = d >= 0 && c >= 0 && m >= 0;
        // A min of "0" skips parsing. Any other text must parse as a decimal, or the items that
        // subtract it are flagged.
        const bool minZero = it.min == QStringLiteral("0");
        int min = 0;
        const bool minOk = minZero || ParseDecimalInt(it.min, &min);
        const QString combo = ComboName(j);
        const QString edit = EditName(j);

        // Failures are flagged only when the item has a combo, so an item without a combo never
        // blocks the write.
        auto fill = [&](int def, int cur, bool usesMin = false) {
            if (!readable || (usesMin && !minOk)) {
                if (m_surface.Has(combo, ControlKind::Combo)) m_paramError = true;
                return;
            }
            FillValueCombo(combo, def, cur, m, e);
        };
        auto table = [&](int64_t offset, int length) {
            if (!m_surface.Has(edit, ControlKind::TextBox)) return;
            const std::span<uint8_t> bytes = img.Slice(offset, length);
            if (bytes.empty()) {
                m_paramError = true;
                return;
            }
            m_surface.SetText(edit, HexOf(bytes));
        };

        switch (it.mode) {
        case 1:
        case 2:
            // Only the current byte is shifted: a byte of 25 with min 10 passes 15. This is the
            // inverse of the write-back, which stores index + min.
            fill(d, minZero ? c : c - min, true);
            break;
        case 3:
        case 9:
            fill(d, c);
            table(tables + 512 + t128, 128);
            t128 += 128;
            break;
        case 4:
        case 8:
            fill(d, c);
            table(tables + t256, 256);
            t256 += 256;
            break;
        case 12:
            fill(d, c);
            table(tables + 512 + t64, 64);
            t64 += 64;
            break;
        case 5:
        case 6:
            if (m_surface.Has(edit, ControlKind::TrackBar)) {
                if (c < 0) {
                    m_paramError = true;
                    break;
                }
                m_surface.SetTrackValue(edit, c);
                // A value outside the bar's range or off its steps would be moved
                // to the nearest position, and the next write would send that.
                if (std::abs(m_surface.TrackValue(edit) - c) > 1e-6) {
                    LOGLINE(QStringLiteral("Item %1: the device value %2 is no position of its track bar").arg(j).arg(c));
                    m_paramError = true;
                }
            }
            break;
        // These modes have no image byte read or written here.
        case 7:
        case 10:
            break;
        case 13:
            if (!readable) {
                if (m_surface.Has(combo, ControlKind::Combo)) m_paramError = true;
                break;
            }
            // Unit combos take no min shift; the raw bytes go to FillUnitValueCombo with the
            // item's unit text.
            FillUnitValueCombo(combo, d, c, m, e, ItemUnit(it, m_chinese));
            break;
        default:
            // Road units store the default offset by min as well, so both values are shifted.
            // Corvelle keeps its raw default.
            if (minZero)
                fill(d, c);
            else if (family == ImageFamily::RoadEsc)
                fill(d - min, c - min, true);
            else
                fill(d, c - min, true);
            break;
        }
    }
}

// Unlike the long families, these families have no curve tables and no min shift. Modes 1 and 2
// also carry a 16-bit custom value shown in a spin box.
void ParameterPages::FillOtherFamilies(DeviceView& device)
{
    const ImageBytes img(device.image);
    const ImageLayout& l = device.layout;
    FillModeRow(device);

    const int count = DeviceItemCount(device);
    const int curveBase = CurveBase(device, count);

    const int items = std::min(m_definition.itemCount, ItemRecords);
    for (int j = 0; j < items; ++j) {
        const ITEM& it = m_definition.items[static_cast<size_t>(j)];
        // No image byte is read for these modes, and the write-back skips them too.
        if (it.mode == 7 || it.mode == 10) continue;
        const QString combo = ComboName(j);
        const int d = img.Byte(int64_t{l.m_defaultsOffset} + j);
        const int c = img.Byte(int64_t{l.m_valuesOffset} + j);
        const int m = img.Byte(int64_t{l.m_maximaOffset} + j);
        const bool e = j < count;
        if (d < 0 || c < 0 || m < 0) {
            if (m_surface.Has(combo, ControlKind::Combo)) m_paramError = true;
            continue;
        }
        if (it.mode == 13)
            FillUnitValueCombo(combo, d, c, m, e, ItemUnit(it, m_chinese));
        else
            FillValueCombo(combo, d, c, m, e);

        if (it.mode != 1 && it.mode != 2) continue;
        const QString spin = EditName(j);
        if (!m_surface.Has(spin, ControlKind::SpinBox)) continue;
        // The low limit is at maxima + 16 + 2j and the high limit is curveBase bytes further on.
        // The value word is at values + 16 + 2j, which is where the write-back stores it.
        const int lo = img.Word(int64_t{l.m_maximaOffset} + 16 + 2 * j);
        const int hi = img.Word(int64_t{l.m_maximaOffset} + curveBase + 16 + 2 * j);
        const int value = img.Word(int64_t{l.m_valuesOffset} + 16 + 2 * j);
        if (lo < 0 || hi < 0 || value < 0) {
            m_paramError = true;
            continue;
        }
        // Mode 2 shows tenths: a word of 125 shows 12.5.
        const double scale = it.mode == 2 ? 10.0 : 1.0;
        m_surface.SetSpinRange(spin, lo / scale, hi / scale);
        m_surface.SetSpinValue(spin, value / scale);
        // The spin box would clamp a custom value outside its range, and the
        // write-back would send the clamped value while the custom entry is on.
        const QStringList entries = m_surface.ComboItems(combo);
        // The custom entry is the last entry of the combo.
        const bool onCustom = !entries.isEmpty() && m_surface.ComboIndex(combo) == entries.size() - 1;
        if (e && onCustom && (value < lo || value > hi)) m_paramError = true;
    }
}
