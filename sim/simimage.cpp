/*
 * Builds the byte image a simulated unit serves from an ImageSpec and its family's ImageLayout.
 * BuildImage first resolves the layout, which with the count layout moves the settings length and
 * the maxima according to the item count. It then writes every area through an AreaWriter, which
 * starts from a position-dependent filler and records which named area owns each byte. Overlaps,
 * areas past the image end and settings areas outside the settings block become text problems in
 * the BuiltImage rather than stopping the build. A values-only spec gets nothing but its values
 * area.
 */
#include "simimage.h"

#include <QString>

namespace sim {

namespace {

// Writes areas into the image and remembers which area owns each byte, so a
// description that makes two areas meet is reported instead of hidden.
class AreaWriter {
public:
    // An owner of -1 marks a byte no area has claimed yet. Those bytes keep their FillerByte
    // value.
    AreaWriter(int size, const ResolvedLayout& resolved)
        : m_image(size, '\0'), m_owner(static_cast<size_t>(size), -1), m_resolved(resolved)
    {
        for (int i = 0; i < size; ++i) m_image[i] = static_cast<char>(FillerByte(i));
    }

    // `inSettings`: the area belongs to the settings block the host writes back.
    void Put(const QString& area, int offset, const QByteArray& bytes, bool inSettings)
    {
        const ImageLayout& l = m_resolved.layout;
        // An area that does not fit in the image is reported and skipped whole, so none of its
        // bytes are written.
        if (offset < 0 || offset + bytes.size() > m_image.size()) {
            m_problems << QStringLiteral("%1 at %2 (+%3) lies outside the %4-byte image")
                              .arg(area).arg(offset).arg(bytes.size()).arg(m_image.size());
            return;
        }
        // Unlike the image bounds, a settings-block overrun is only reported, and the bytes are
        // still written below.
        if (inSettings &&
            (offset < l.m_settingsStart || offset + bytes.size() > l.m_settingsStart + l.m_settingsLength)) {
            m_problems << QStringLiteral("%1 at %2 (+%3) lies outside the settings block").arg(area).arg(offset).arg(bytes.size());
        }
        const int id = AreaId(area);
        // Ids come from the area name, so repeated writes under one name, such as the two "header"
        // bytes, never count as a clash. Only the first clashing byte of each Put is reported.
        for (int i = 0; i < bytes.size(); ++i) {
            const size_t at = static_cast<size_t>(offset + i);
            if (m_owner[at] != -1 && m_owner[at] != id) {
                m_problems << QStringLiteral("%1 meets %2 at byte %3").arg(area, m_names[m_owner[at]]).arg(offset + i);
                break;
            }
        }
        // The bytes are written even after a clash, so the later area wins in the image and the
        // problem list records the clash.
        for (int i = 0; i < bytes.size(); ++i) {
            m_image[offset + i] = bytes[i];
            m_owner[static_cast<size_t>(offset + i)] = id;
        }
    }

    void PutByte(const QString& area, int offset, uint8_t value, bool inSettings)
    {
        Put(area, offset, QByteArray(1, static_cast<char>(value)), inSettings);
    }

    // The high byte comes first, matching the big-endian tables elsewhere in the image.
    void PutBe16(const QString& area, int offset, uint16_t value, bool inSettings)
    {
        QByteArray b;
        b.append(static_cast<char>(value >> 8));
        b.append(static_cast<char>(value & 0xFF));
        Put(area, offset, b, inSettings);
    }

    void AddProblem(const QString& text) { m_problems << text; }

    BuiltImage Result() const { return {m_image, m_problems}; }

private:
    // An area's id is its index in m_names, assigned on first use by a linear search.
    int AreaId(const QString& area)
    {
        const int i = static_cast<int>(m_names.indexOf(area));
        if (i >= 0) return i;
        m_names << area;
        return static_cast<int>(m_names.size()) - 1;
    }

    QByteArray m_image;
    std::vector<int> m_owner;
    ResolvedLayout m_resolved;
    QStringList m_names;
    QStringList m_problems;
};

} // namespace

// Example with the count layout and 40 items: curveBase becomes 40, the settings length 696 and
// the maxima sit at the defaults offset + 80. Without it, curveBase stays 32 and the layout is
// copied unchanged.
ResolvedLayout ResolveLayout(const ImageLayout& layout, bool countLayout, int count)
{
    ResolvedLayout r;
    r.layout = layout;
    r.count = count;
    if (countLayout) {
        r.curveBase = count;
        r.layout.m_settingsLength = count + 656;
        r.layout.m_maximaOffset = layout.m_defaultsOffset + 2 * count;
    }
    return r;
}

uint8_t FillerByte(int offset)
{
    // The sum wraps to a byte: offset 0 gives 0x5A, offset 1 gives 0x67, and offset 256 gives
    // 0x61.
    return static_cast<uint8_t>(offset * 13 + (offset >> 8) * 7 + 0x5A);
}

namespace {

// Point i of `count` on a curve from 0 to `top`, straight, soft or quick at
// its start.
int CurvePoint(int i, int count, int top, int shape)
{
    // Example with 64 points and a top of 12000: point 63 reaches 12000 on every shape, and a soft
    // start at point 32 gives 32*32*12000/3969 = 3095.
    const int last = count - 1;
    switch (shape % 3) {
    case 0: return i * top / last;                                            // straight
    case 1: return (i * i * top) / (last * last);                             // soft start
    default: return top - ((last - i) * (last - i) * top) / (last * last);   // quick start
    }
}

} // namespace

QByteArray CurveTable(int length, int shape)
{
    QByteArray t(length, '\0');
    if (length == 128) {
        // 64 motor speeds (big-endian) rising from 3000 to 15000 rpm, inside
        // the smallest start-to-end range a definition offers.
        for (int i = 0; i < 64; ++i) {
            const int rpm = 3000 + CurvePoint(i, 64, 12000, shape);
            t[2 * i] = static_cast<char>(rpm >> 8);
            t[2 * i + 1] = static_cast<char>(rpm & 0xFF);
        }
        return t;
    }
    // 64-byte tables hold frequencies in steps the brake table tops at 31;
    // 256-byte tables use the whole byte.
    const int top = length == 64 ? 31 : 255;
    for (int i = 0; i < length; ++i) t[i] = static_cast<char>(CurvePoint(i, length, top, shape));
    return t;
}

QByteArray DefaultCurvePoints()
{
    QByteArray block(256, static_cast<char>(0xFF));
    struct Point { int region; uint16_t x; uint16_t y; };
    // 256-entry throttle, 256-entry brake, 64-entry throttle (Y in 0.5 kHz
    // units there); the 64-entry brake region stays empty.
    const Point points[] = {
        {0, 0, 0}, {0, 250, 180}, {0, 600, 550}, {0, 1000, 1000},
        {1, 0, 0}, {1, 500, 400}, {1, 1000, 1000},
        {2, 0, 2}, {2, 500, 8}, {2, 1000, 16},
    };
    int slot[4] = {0, 0, 0, 0};
    for (const Point& p : points) {
        // Each region fills its own slots in order, so the third brake point lands at 64 + 4*2 =
        // 72.
        const int at = p.region * 64 + 4 * slot[p.region]++;
        block[at] = static_cast<char>(p.x >> 8);
        block[at + 1] = static_cast<char>(p.x & 0xFF);
        block[at + 2] = static_cast<char>(p.y >> 8);
        block[at + 3] = static_cast<char>(p.y & 0xFF);
    }
    return block;
}

BuiltImage BuildImage(const ImageSpec& spec, const ImageLayout& layout, bool countLayout, bool modeTable,
                      bool factory)
{
    const int count = static_cast<int>(spec.items.size());
    const ResolvedLayout r = ResolveLayout(layout, countLayout, count);
    const ImageLayout& l = r.layout;
    AreaWriter w(spec.size, r);

    // Values-only images get no header, name, maxima or tables; factory picks each item's default.
    if (spec.valuesOnly) {
        for (int j = 0; j < count; ++j) {
            const SimItem& it = spec.items[static_cast<size_t>(j)];
            w.PutByte(QStringLiteral("values"), l.m_valuesOffset + j, factory ? it.deflt : it.value, true);
        }
        return w.Result();
    }

    // The header stores the mode count minus one, so a single mode is written as 0.
    w.PutByte(QStringLiteral("header"), l.m_headerOffset, static_cast<uint8_t>(spec.modeCount - 1), false);
    w.PutByte(QStringLiteral("header"), l.m_headerOffset + 1, static_cast<uint8_t>(count), false);

    // The name is cut or blank-padded to exactly 15 bytes, so the mode byte and name fill 16 bytes
    // from the settings start.
    QByteArray name = spec.modeName.left(15);
    name.append(QByteArray(15 - name.size(), ' '));
    w.PutByte(QStringLiteral("mode byte"), l.m_settingsStart, factory ? 0 : spec.modeByte, true);
    w.Put(QStringLiteral("mode name"), l.m_settingsStart + 1, name, true);

    for (int j = 0; j < count; ++j) {
        const SimItem& it = spec.items[static_cast<size_t>(j)];
        const auto outside = [&it](uint8_t v) { return v < it.base || v - it.base > it.max; };
        // For list items, a value below base or more than max past it is reported but still
        // written. Example: punch {7, 5, 8, 1} gives index 6 ≤ 8.
        if (!it.number && (outside(it.value) || outside(it.deflt)))
            w.AddProblem(QStringLiteral("item %1 has a value or default outside its list").arg(j));
        w.PutByte(QStringLiteral("values"), l.m_valuesOffset + j, factory ? it.deflt : it.value, true);
        w.PutByte(QStringLiteral("defaults"), l.m_defaultsOffset + j, it.deflt, false);
        w.PutByte(QStringLiteral("maxima"), l.m_maximaOffset + j, it.max, false);
    }

    for (const SimCustom& c : spec.customs) {
        // Each custom item takes two bytes at 16 + 2*item. Its maxima follow curveBase bytes after
        // its minima.
        w.PutBe16(QStringLiteral("custom values"), l.m_valuesOffset + 16 + 2 * c.item, c.value, true);
        w.PutBe16(QStringLiteral("custom minima"), l.m_maximaOffset + 16 + 2 * c.item, c.min, false);
        w.PutBe16(QStringLiteral("custom maxima"), l.m_maximaOffset + r.curveBase + 16 + 2 * c.item, c.max, false);
    }

    // One shape counter runs across all table kinds. The road unit's tables therefore get shapes 0
    // and 1 for the 256-byte curves and 2 for the 128-byte one.
    const int curveStart = l.m_valuesOffset + r.curveBase;
    int shape = 0;
    for (int k = 0; k < spec.curves256; ++k)
        w.Put(QStringLiteral("curve tables"), curveStart + 256 * k, CurveTable(256, shape++), true);
    for (int k = 0; k < spec.curves128; ++k)
        w.Put(QStringLiteral("curve tables"), curveStart + 512 + 128 * k, CurveTable(128, shape++), true);
    for (int k = 0; k < spec.curves64; ++k)
        w.Put(QStringLiteral("curve tables"), curveStart + 512 + 64 * k, CurveTable(64, shape++), true);

    if (modeTable) {
        for (int mode = 0; mode < spec.modeCount; ++mode) {
            // A byte of 1 shows an item and 0 hides it. Out-of-range indexes are ignored, and
            // modes past hiddenInMode show everything.
            QByteArray row(count, '\1');
            if (static_cast<size_t>(mode) < spec.hiddenInMode.size()) {
                for (int k : spec.hiddenInMode[static_cast<size_t>(mode)])
                    if (k >= 0 && k < count) row[k] = '\0';
            }
            // The rows start at defaults + 4*count with count bytes each. With 40 items, mode 2
            // sits at defaults + 240.
            w.Put(QStringLiteral("visibility rows"), l.m_defaultsOffset + 4 * count + mode * count, row, false);
        }
    }
    return w.Result();
}

} // namespace sim
