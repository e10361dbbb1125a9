/*
 * Builds the 210-row governor table once, finds the row nearest an electrical speed, turns the
 * calculator's input texts into result texts, and edits calculator box texts key by key.
 * CalculateHeadSpeedTexts reads the six number texts and derives the motor speed and the
 * electrical speed. It looks the electrical speed up through FindNearestGovernorRow in
 * GovernorTable, then works out a pack voltage and a reachable head speed for each battery column.
 * The key and leave functions take a box's text, selection and caret and return the new state
 * without touching any widget; the caller writes it back.
 */
#include "headspeed.h"

#include "shell/utils.h"

#include <QLocale>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Both halves of the table divide a fixed speed by a figure that falls
// linearly between five points. The figures are scaled to whole numbers
// (low half x 60, high half x 1200) so the keys come out exact.
struct Segment {
    int from;    // first row of the segment within the half
    int start;   // scaled figure at `from`
    int slope;   // scaled decrease per row
};
// Each segment starts where the previous one ends: 6000 − 95×8 = 5240, 5240 − 60×32 = 3320, 3320 −
// 38×32 = 2104. Row 104 gives 2104 − 24×32 = 1336, so the figure stays positive and falls with
// every row.
constexpr std::array<Segment, 4> LowSegments{{{0, 6000, 95}, {8, 5240, 60}, {40, 3320, 38}, {72, 2104, 24}}};
// The high half joins the same way: 26600 − 420×8 = 23240, and so on down to 9416 − 107×32 = 5992
// at row 104.
constexpr std::array<Segment, 4> HighSegments{{{0, 26600, 420}, {8, 23240, 264}, {40, 14792, 168}, {72, 9416, 107}}};

// Uses the last segment whose `from` is at or below j, as the segments are listed by rising
// `from`. For j = 10 it takes {8, 5240, 60} and gives 5240 − 60×2 = 5120.
constexpr int64_t Figure(const std::array<Segment, 4>& segments, int j)
{
    const Segment* s = &segments[0];
    for (const Segment& t : segments)
        if (j >= t.from) s = &t;
    return s->start - static_cast<int64_t>(s->slope) * (j - s->from);
}

// Nearest whole number of numerator / denominator (both positive), halves up.
constexpr int32_t RoundedQuotient(int64_t numerator, int64_t denominator)
{
    // Adding half the denominator before the integer division rounds halves up: 7 / 2 gives (14 +
    // 2) / 4 = 4.
    return static_cast<int32_t>((2 * numerator + denominator) / (2 * denominator));
}

std::array<GovernorRow, GovernorRows> BuildTable()
{
    std::array<GovernorRow, GovernorRows> table{};
    // The figure falls with j, so the keys rise. The low half runs from 60,000,000 / 6000 = 10000
    // to 60,000,000 / 1336 ≈ 44910, and the high half starts at 1,200,000,000 / 26600 ≈ 45113. The
    // whole table is therefore ascending, as the bisection in FindNearestGovernorRow needs.
    for (int j = 0; j < GovernorLowRows; ++j) {
        // The throttle column of both halves: (152 + j) / 256 of full throttle,
        // to one decimal with halves up, never below 60 %.
        const double throttle = std::max(60.0, RoundDecimal((152 + j) * 100.0 / 256.0, 1, HalfRounding::Up));
        // Row j and row j + 105 share one throttle. Row 0 gives 59.375, which becomes 59.4 and is
        // then lifted to 60; row 104 gives 100.
        table[static_cast<size_t>(j)] = {RoundedQuotient(60'000'000, Figure(LowSegments, j)), throttle};
        table[static_cast<size_t>(j + GovernorLowRows)] = {RoundedQuotient(1'200'000'000, Figure(HighSegments, j)),
                                                           throttle};
    }
    return table;
}

bool ReadInt(const QString& text, int64_t* out)
{
    bool ok = false;
    // Surrounding spaces are ignored. Any other stray character, or a value beyond 64 bits, fails
    // the read and leaves *out untouched.
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok) return false;
    *out = v;
    return true;
}

// Cell texts come with a point from the language file and the battery
// entries, and in the regional format from the key handler: both read.
bool ReadDecimal(const QString& text, double* out)
{
    // A text that parses to infinity or NaN counts as unreadable.
    return ParseDefinitionDecimal(text, out) && std::isfinite(*out);
}

float Round2(double v) { return static_cast<float>(RoundDecimal(v, 2)); }

// A cell text without its unit letter.
QString WithoutLast(const QString& text) { return text.left(text.size() - 1); }

} // namespace

const std::array<GovernorRow, GovernorRows>& GovernorTable()
{
    // Built on the first call and shared by every later one; the language runs this first
    // initialisation only once, even across threads.
    static const std::array<GovernorRow, GovernorRows> table = BuildTable();
    return table;
}

int FindNearestGovernorRow(int x)
{
    const auto& t = GovernorTable();
    int lo = 0;
    // hi starts one past the last row, so lo ends at GovernorRows when x is above every key.
    int hi = GovernorRows;   // first row whose key is >= x, by bisection
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (t[static_cast<size_t>(mid)].key < x)
            lo = mid + 1;
        else
            hi = mid;
    }
    // An x at or below the first key (10000) maps to row 0, and an x above the last key maps to
    // the last row.
    if (lo == 0) return 0;
    if (lo == GovernorRows) return GovernorRows - 1;
    const int64_t below = static_cast<int64_t>(x) - t[static_cast<size_t>(lo - 1)].key;
    const int64_t above = static_cast<int64_t>(t[static_cast<size_t>(lo)].key) - x;
    // At the seam, rows 104 and 105 hold 44910 and 45113. x = 45011 is 101 above one and 102 below
    // the other, so it takes row 104, while x = 45012 takes row 105; this matches
    // GovernorHighAbove.
    return above <= below ? lo : lo - 1;
}

double FloorToHalfStep(double x)
{
    const double t = std::trunc(x);
    // 77.8 gives 77.5, while 77.5 and 77.3 give 77.
    return x - t > 0.5 ? t + 0.5 : t;
}

QString BatteryEntryText(int entry)
{
    // Indices follow the order of the battery list. Other (4) and any unknown index give an empty
    // text.
    switch (entry) {
    case 0: return QStringLiteral("3.7V");
    case 1: return QStringLiteral("3.3V");
    case 2:
    case 3: return QStringLiteral("1.2V");
    default: return QString();
    }
}

HeadSpeedResult CalculateHeadSpeedTexts(const HeadSpeedInputs& in)
{
    HeadSpeedResult r;
    // Only the six number texts must be non-empty; an empty battery text just skips its column.
    for (const QString* box : {&in.head, &in.mainGear, &in.pinion, &in.poles, &in.kv, &in.cells})
        if (box->isEmpty()) return r;
    r.computed = true;

    int64_t head = 0, gear = 0, poles = 0, kv = 0, cells = 0;
    double pinion = 0;
    // A failed read blocks only the parts that use that value.
    const bool headOk = ReadInt(in.head, &head);
    const bool gearOk = ReadInt(in.mainGear, &gear);
    const bool pinionOk = ReadDecimal(in.pinion, &pinion);
    const bool polesOk = ReadInt(in.poles, &poles);
    const bool kvOk = ReadInt(in.kv, &kv);
    const bool cellsOk = ReadInt(in.cells, &cells);

    // Governor block. The products are formed in double: head x gear alone
    // passes 32 bits with two boxes at their maximum.
    if (headOk && gearOk && pinionOk && polesOk) {
        float motor = 0;
        // A pinion of zero or below leaves the motor text unset and motor at 0. The electrical
        // speed then comes out 0 and no row is chosen.
        if (pinion > 0) {
            motor = Round2(static_cast<double>(head) * static_cast<double>(gear) / pinion);
            r.motor = FormatFixed(motor, 1);
        }
        // Example: head 2500, gear 120 and pinion 12 give a motor speed of 25000, and 4 poles give
        // 100000. The nearest key is 100536 (row 162), whose throttle 81.6 is shown as 81.5% in
        // Governor_High.
        const float erpm = Round2(static_cast<double>(poles) * motor);
        r.erpm = FormatFixed(erpm, 1);
        if (erpm > 0) {
            // Clamping to INT_MAX before the cast keeps a huge product inside the int range.
            const double whole = std::min(RoundDecimal(erpm, 0), static_cast<double>(INT_MAX));
            const int e = static_cast<int>(whole);
            r.row = FindNearestGovernorRow(e);
            r.range = e > GovernorHighAbove ? QStringLiteral("Governor_High") : QStringLiteral("Governor_Low");
            r.throttle =
                FormatFixed(FloorToHalfStep(GovernorTable()[static_cast<size_t>(r.row)].throttle), 1) + u'%';
        }
    }

    for (size_t k = 0; k < 3; ++k) {
        HeadSpeedColumn& c = r.columns[k];
        QString battery = in.battery[k];
        if (battery == QLatin1String("Other")) {
            // Other counts as 0 V and the box is rewritten to show it. Its reachable speed is then
            // 0, which is never red.
            battery = QStringLiteral("0V");
            c.battery = battery;
        }
        // The reachable speed divides by the main gear, so a gear of zero or below skips the
        // column.
        if (battery.isEmpty() || !gearOk || gear <= 0) continue;
        double cell = 0;
        if (!ReadDecimal(WithoutLast(battery), &cell) || !cellsOk || !kvOk || !pinionOk || !headOk) continue;
        // Example: 12 cells × 3.7 V = 44.4 V. With KV 500, pinion 12 and gear 120 the reach is 500
        // × 44.4 × 12 / 120 = 2220, which is red against a desired 2500.
        const float pack = Round2(static_cast<double>(cells) * cell);
        const float reach = static_cast<float>(
            RoundDecimal(static_cast<double>(kv) * static_cast<double>(pack) * pinion / static_cast<double>(gear), 0));
        c.pack = FormatFixed(pack, 1) + u'V';
        c.head = FormatFixed(reach, 0);
        c.red = reach != 0 && reach < static_cast<double>(head);
    }
    return r;
}

namespace {

// A selection is replaced by ch; otherwise ch goes in at the caret. Positions are clamped because
// BatteryBoxKey passes a text one unit letter shorter than the box's.
QString ReplaceSelectionOrInsert(const CalcBoxState& box, const QString& text, QChar ch)
{
    QString t = text;
    const int size = static_cast<int>(t.size());
    if (box.selectionLength > 0) {
        const int from = std::clamp(box.selectionStart, 0, size);
        t.replace(from, std::min(box.selectionLength, size - from), ch);
    } else {
        t.insert(std::clamp(box.caret, 0, size), ch);
    }
    return t;
}

// Without a selection the last character goes, wherever the caret is.
QString RemoveSelectionOrLast(const CalcBoxState& box, const QString& text)
{
    QString t = text;
    const int size = static_cast<int>(t.size());
    if (box.selectionLength > 0) {
        const int from = std::clamp(box.selectionStart, 0, size);
        t.remove(from, std::min(box.selectionLength, size - from));
    } else if (!t.isEmpty()) {
        t.chop(1);
    }
    return t;
}

// Parsing drops leading zeros: "05" becomes "5", and "2999999" is capped to "300000".
QString CappedInteger(const QString& digits)
{
    bool ok = false;
    const qlonglong v = digits.toLongLong(&ok);
    if (!ok) {
        // Digits past the range of any integer are above the cap too.
        const bool allDigits = std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); });
        return allDigits ? QString::number(CalcBoxMaximum) : digits;
    }
    return QString::number(std::min<qlonglong>(v, CalcBoxMaximum));
}

bool HasDecimalPoint(const QString& text)
{
    // Both the point and the regional separator count, since a battery text may hold either.
    return text.contains(u'.') || text.contains(QLocale::system().decimalPoint());
}

} // namespace

CalcBoxState IntegerBoxKey(const CalcBoxState& box, const CalcKey& key)
{
    CalcBoxState out = box;
    // With s as the old caret, a digit leaves the caret at s + 1 and Backspace at s −
    // selectionLength. The final clamp keeps the caret inside a text that lost a leading zero.
    int s = box.caret;
    if (!key.digit.isNull()) {
        out.text = ReplaceSelectionOrInsert(box, box.text, key.digit);
    } else if (key.backspace) {
        out.text = RemoveSelectionOrLast(box, box.text);
        s = s - box.selectionLength - 1;
    }
    if (out.text.isEmpty()) out.text = QStringLiteral("0");
    out.text = CappedInteger(out.text);
    out.selectionStart = 0;
    out.selectionLength = 0;
    out.caret = std::clamp(s + 1, 0, static_cast<int>(out.text.size()));
    return out;
}

CalcBoxState BatteryBoxKey(const CalcBoxState& box, const CalcKey& key)
{
    CalcBoxState out = box;
    QString t = box.text;
    // Other starts editing as 0, and any unit letter is removed here; the V is added back at the
    // end.
    if (t == QLatin1String("Other"))
        t = QStringLiteral("0");
    else if (t.contains(u'V'))
        t.chop(1);
    const bool point = key.typed == u'.';
    if (!key.digit.isNull()) {
        t = ReplaceSelectionOrInsert(box, t, key.digit);
    } else if (point) {
        // Only one separator is allowed, and the point key appends it at the end whatever the
        // caret.
        if (!HasDecimalPoint(t)) t += QLocale::system().decimalPoint();
    } else if (key.backspace) {
        t = RemoveSelectionOrLast(box, t);
    }
    if (t.isEmpty()) t = QStringLiteral("0");
    double v = 0;
    // Reformatting is skipped right after the point key, so a trailing separator stays as typed.
    if (!point && ReadDecimal(t, &v)) t = FormatShortest(v);
    out.text = t + u'V';
    out.selectionStart = 0;
    out.selectionLength = 0;
    // The caret always goes to the end, after the V.
    out.caret = static_cast<int>(out.text.size());
    return out;
}

QString IntegerBoxLeave(const QString& text)
{
    int64_t v = 0;
    // Unreadable and negative values pass unchanged; only values above 300000 are replaced.
    if (!ReadInt(text, &v)) return text;
    return v > CalcBoxMaximum ? QString::number(CalcBoxMaximum) : text;
}

QString BatteryBoxLeave(const QString& text)
{
    double v = 0;
    // The number is read without the text's last character, the unit letter.
    if (!ReadDecimal(WithoutLast(text), &v)) return text;
    return FormatFixed(v, 1) + u'V';
}
