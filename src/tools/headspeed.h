#pragma once
// The head-speed calculator: the governor table, its nearest-row search and
// the whole calculation from the texts of the input boxes to the texts of
// the result boxes. The page only moves texts between its boxes and these.

#include <QChar>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

struct GovernorRow {
    int32_t key;       // electrical speed, rpm
    double throttle;   // percent
};

constexpr int GovernorRows = 210;
constexpr int GovernorLowRows = 105;
// Electrical speeds above this use the high half of the table.
constexpr int32_t GovernorHighAbove = 45011;
// The largest value an input box holds.
constexpr int CalcBoxMaximum = 300000;

const std::array<GovernorRow, GovernorRows>& GovernorTable();
// The row whose key is nearest to x; a tie goes to the upper row.
int FindNearestGovernorRow(int x);
// Down to the whole or half step below (an exact half stays on the whole).
double FloorToHalfStep(double x);

// Cell voltage text of a battery entry ("LiPo 3.7V" ... "Other"); empty for
// "Other", which keeps the box's text.
QString BatteryEntryText(int entry);
constexpr int BatteryOtherEntry = 4;

struct HeadSpeedInputs {
    QString head;       // desired head speed, rpm (calcTextBox1)
    QString mainGear;   // main-gear teeth
    QString pinion;     // pinion teeth (decimal)
    QString poles;      // motor pole pairs
    QString kv;         // motor KV rating
    QString cells;      // battery cells
    std::array<QString, 3> battery;   // cell voltage texts, "3.7V"
};

struct HeadSpeedColumn {
    std::optional<QString> battery;   // rewritten battery text ("Other" becomes "0V")
    std::optional<QString> pack;      // pack voltage, "39.6V"
    std::optional<QString> head;      // reachable head speed
    bool red = false;                 // below the desired head speed
};

// Only the boxes that hold a value are rewritten; an unreadable number ends
// the governor block or its battery column and leaves the rest computed.
struct HeadSpeedResult {
    bool computed = false;            // false: an input box is empty
    std::optional<QString> motor;     // calcTextBox18
    std::optional<QString> erpm;      // calcTextBox19
    std::optional<QString> range;     // calcTextBox16, "Governor_High" or "Governor_Low"
    std::optional<QString> throttle;  // calcTextBox17, "77.5%"
    int row = -1;                     // governor row used, -1 when none
    std::array<HeadSpeedColumn, 3> columns;
};

HeadSpeedResult CalculateHeadSpeedTexts(const HeadSpeedInputs& in);

// One key on a calculator box. `digit` is the digit typed (or null),
// `backspace` the Backspace key, `typed` the character the key types.
struct CalcBoxState {
    QString text;
    int selectionStart = 0;
    int selectionLength = 0;
    int caret = 0;
};
struct CalcKey {
    QChar digit;
    bool backspace = false;
    QChar typed;
};
// Integer boxes 1 to 6: digits and Backspace edit, the value stays within
// 0 and 300000 and keeps no leading zeros.
CalcBoxState IntegerBoxKey(const CalcBoxState& box, const CalcKey& key);
// A battery box whose entry is "Other": a cell voltage followed by "V".
CalcBoxState BatteryBoxKey(const CalcBoxState& box, const CalcKey& key);
// Leaving a box: integer boxes are capped, battery texts get one decimal.
// Returns the text unchanged when it is not a number.
QString IntegerBoxLeave(const QString& text);
QString BatteryBoxLeave(const QString& text);
