#pragma once
// The plan of the parameter pages: what goes where. The window creates its
// widgets from it (names, Tags, geometry, lists, ranges, initial texts); every
// placement rule is decided here, without widgets.

#include "definition.h"
#include "itemkinds.h"
#include "statistics.h"

#include "devlink/family.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <vector>

// Position relative to the container (page layout or group box). A height of
// 0 means the default height of the control's kind.
struct PlanRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PlanRect&) const = default;
};

struct PlannedCombo {
    QString name;
    PlanRect rect;
    QStringList entries;
    int selected = -1;   // the default marker's entry (entry 0 when none is marked)
};

struct PlannedSpin {
    QString name;
    PlanRect rect;
    double minimum = 0;
    double maximum = 0;
    double value = 0;
    double increment = 1;
    int decimals = 1;
    bool integerValues = true;
    QString suffix;              // the unit
    bool unitAfterText = false;  // kind 1: the unit is also appended to the shown text
    int fontSize = 10;
    bool enabled = false;
};

struct PlannedTextBox {
    QString name;
    PlanRect rect;
    QString text;
    bool visible = true;   // curve tables are hidden
    bool readOnly = true;
};

struct PlannedTrackBar {
    QString name;
    PlanRect rect;
    double minimum = 0;
    double maximum = 0;
    double frequency = 1;
    double value = 0;
    QString valueLabelName;   // leItem<k>, centred
    PlanRect valueLabelRect;
    QString valueLabelText;
};

struct PlannedItem {
    int index = -1;          // k: also the Tag and the help index
    int mode = 0;
    ItemControl control = ItemControl::Combo;
    int container = -1;      // -1 the page layout, else the page's group box
    int row = 0;
    QString labelName;       // lItem<k>: bold, font size 12, left aligned
    QString labelText;
    PlanRect labelRect;
    std::optional<PlannedCombo> combo;
    std::optional<PlannedSpin> spin;
    std::optional<PlannedTextBox> text;      // curve table (hidden) or statistic
    std::optional<PlannedTrackBar> track;
};

struct PlannedGroupBox {
    PlanRect rect;   // caption "v" in the font family "Wingdings"
};

struct PlannedModeRow {
    int container = -1;
    QString labelText;       // lMode
    PlanRect labelRect;
    PlanRect comboRect;      // cbMode, Tag 99
    QStringList entries;
    int selected = -1;
    PlanRect nameRect;       // eName, Tag 99
};

struct PlannedPage {
    int page = 0;            // 0-based; the window's tabLayout<page + 2>
    QString title;
    QString icon;
    std::vector<PlannedGroupBox> groupBoxes;
    std::vector<PlannedItem> items;           // in placement order
    std::optional<PlannedModeRow> modeRow;
};

struct PagePlan {
    std::vector<PlannedPage> pages;
    QStringList logLines;    // "Skip ..." lines and entries passed over
};

struct PlanInputs {
    const VERSION* definition = nullptr;
    bool chinese = false;
    // m_connected with model, hardware and firmware texts all non-empty.
    bool deviceIdentified = false;
    bool hasModeTable = false;                 // m_hasModeTable
    std::span<const uint8_t> image;            // m_paramImage
    ImageLayout layout;
    QString modeLabel;                         // lang.ini "common", LangKey("Mode")
    StatisticSources statistics;               // image and values offset default to the above
};

PagePlan PlanParameterPages(const PlanInputs& in);

// The initial table of an rpm curve item (kinds 3 and 9): 64 points from the
// lowest to the highest rpm, 16 bits each, high byte first, each held within
// 0..65535.
std::vector<uint8_t> RpmTable(int rmin, int rmax);
// The table a curve item's box starts with on a new page: the rpm table over
// the default entries of its linked lists (kinds 3, 9), 2 kHz (kind 12), or
// the straight line 0..255.
std::vector<uint8_t> InitialCurveTable(const VERSION& def, int k, bool chinese, QStringList* log = nullptr);
