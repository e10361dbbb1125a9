// Where the settings report draws: every box and baseline in the painter's
// coordinates (origin at the upper left of the 2479 x 4508 page), from the
// layout keys of lang.ini and their defaults.

#include "shell/inifile.h"
#include "tools/reportlayout.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// These PrintTo overloads sit in Qt's namespace so that GoogleTest finds them by
// argument-dependent lookup and prints a failing QRect or QPoint as coordinates rather than raw
// bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QRect& r, std::ostream* os)
{
    *os << "(" << r.x() << ", " << r.y() << " " << r.width() << "x" << r.height() << ")";
}
inline void PrintTo(const QPoint& p, std::ostream* os) { *os << "(" << p.x() << ", " << p.y() << ")"; }
QT_END_NAMESPACE

namespace {

// The page area of the stored window layout.
constexpr int PageWidth = 594;
// The editor size handed to the curve placements; curves without size keys take exactly this size.
const QSize Editor(520, 430);

// Wraps the given key lines in a [common] section, from which the layout reads its keys.
IniFile Lang(const char* common)
{
    return IniFile::FromBytes(QByteArray("[common]\n") + common);
}

// One placement to check: the layout keys to load, the call that places the picture, and the
// expected box and caption point.
struct PictureCase {
    const char* what;
    const char* keys;
    std::function<ReportPicture(const ReportLayout&)> place;
    QRect box;
    QPoint caption;
};

class PictureTable : public ::testing::TestWithParam<PictureCase> {};

// Every caption expected in these tables lies 60 right of its box's left edge, at the box's top.
TEST_P(PictureTable, PlacesBoxAndCaption)
{
    const PictureCase& c = GetParam();
    const IniFile lang = Lang(c.keys);
    const ReportPicture p = c.place(ReportLayout(lang));
    EXPECT_EQ(p.box, c.box) << c.what;
    EXPECT_EQ(p.caption, c.caption) << c.what;
}

// Page pictures are placed with the stored page-area width of 594.
ReportPicture PageAt(const ReportLayout& l, int n) { return l.Page(n, PageWidth); }

// Without keys the top line lies 54 below the page's upper edge and the left
// margin is 138: page n's picture is 1000 + 500 (n - 1) below the top line,
// 143 from the left edge, 594 x 589, so the defaults let pages overlap.
INSTANTIATE_TEST_SUITE_P(
    Defaults, PictureTable,
    ::testing::Values(
        PictureCase{"page 1", "", [](auto& l) { return PageAt(l, 1); }, QRect(143, 1054, 594, 589), QPoint(203, 1054)},
        PictureCase{"page 2", "", [](auto& l) { return PageAt(l, 2); }, QRect(143, 1554, 594, 589), QPoint(203, 1554)},
        PictureCase{"page 3", "", [](auto& l) { return PageAt(l, 3); }, QRect(143, 2054, 594, 589), QPoint(203, 2054)},
        PictureCase{"page 4", "", [](auto& l) { return PageAt(l, 4); }, QRect(143, 2554, 594, 589), QPoint(203, 2554)},
        PictureCase{"page 5", "", [](auto& l) { return PageAt(l, 5); }, QRect(143, 3054, 594, 589), QPoint(203, 3054)},
        PictureCase{"page 6", "", [](auto& l) { return PageAt(l, 6); }, QRect(143, 3554, 594, 589), QPoint(203, 3554)},
        // Curves of page 1 lie 2000 below the top line, at the editor's size;
        // a frequency curve one editor height and 100 lower, caption at its top.
        PictureCase{"plot-grid curve of page 1", "", [](auto& l) { return l.Curve(1, Editor, false); },
                    QRect(143, 2054, 520, 430), QPoint(203, 2054)},
        PictureCase{"frequency curve of page 1", "", [](auto& l) { return l.Curve(1, Editor, true); },
                    QRect(143, 2584, 520, 430), QPoint(203, 2584)},
        PictureCase{"plot-grid curve of page 3", "", [](auto& l) { return l.Curve(3, Editor, false); },
                    QRect(143, 3054, 520, 430), QPoint(203, 3054)},
        PictureCase{"calculator", "", [](auto& l) { return l.Calculator(PageWidth); }, QRect(143, 59, 594, 589),
                    QPoint(203, 59)},
        // The header spans the page between the margins; its height follows
        // the sheet panel: trunc(2203 * 248 / 749 - 80) = 649.
        PictureCase{"header of a 749 x 248 panel", "", [](auto& l) { return l.Header(QSize(749, 248)); },
                    QRect(138, 54, 2203, 649), QPoint(198, 54)},
        PictureCase{"header of an empty panel", "", [](auto& l) { return l.Header(QSize(0, 0)); },
                    QRect(138, 54, 2203, 0), QPoint(198, 54)}));

// Left and top margins of 100 and 200 in place of the defaults 138 and 54; page 1 then sits at 100
// + 5 and 200 + 1000.
constexpr const char* Margins = "export_left=100\nexport_top=200\n";

// Each x or y key is an offset from the left or top margin in place of the default offset:
// export_tab2_x=10 with export_left=100 puts the box at 110, export_calc_y=30 under the default
// top of 54 at 84; width and height keys replace the size. The header stays as wide as the page
// between the margins, 2479 - 2 × 100 = 2279, and is trunc(2279 × 248 / 749 - 80) = 674 high; a
// frequency curve lies 100 below its keyed top plus keyed height, 3054 + 250 + 100 = 3404.
INSTANTIATE_TEST_SUITE_P(
    WithKeys, PictureTable,
    ::testing::Values(
        PictureCase{"page with all four keys", "export_left=100\nexport_top=200\nexport_tab2_x=10\nexport_tab2_y=50\n"
                                               "export_tab2_w=300\nexport_tab2_h=400\n",
                    [](auto& l) { return PageAt(l, 2); }, QRect(110, 250, 300, 400), QPoint(170, 250)},
        PictureCase{"another page's keys leave page 1 at its defaults", "export_tab2_y=50\nexport_tab2_h=400\n",
                    [](auto& l) { return PageAt(l, 1); }, QRect(143, 1054, 594, 589), QPoint(203, 1054)},
        PictureCase{"margins only", Margins, [](auto& l) { return PageAt(l, 1); }, QRect(105, 1200, 594, 589),
                    QPoint(165, 1200)},
        PictureCase{"plot-grid curve with keys", "export_img3_x=700\nexport_img3_y=3000\nexport_img3_w=600\nexport_img3_h=250\n",
                    [](auto& l) { return l.Curve(3, Editor, false); }, QRect(838, 3054, 600, 250), QPoint(898, 3054)},
        PictureCase{"frequency curve below a keyed height", "export_img3_y=3000\nexport_img3_h=250\n",
                    [](auto& l) { return l.Curve(3, Editor, true); }, QRect(143, 3404, 520, 250), QPoint(203, 3404)},
        PictureCase{"calculator with keys", "export_calc_x=20\nexport_calc_y=30\nexport_calc_w=800\nexport_calc_h=700\n",
                    [](auto& l) { return l.Calculator(PageWidth); }, QRect(158, 84, 800, 700), QPoint(218, 84)},
        PictureCase{"header moved, narrower margins", "export_left=100\nexport_header_x=7\nexport_header_y=100\n",
                    [](auto& l) { return l.Header(QSize(749, 248)); }, QRect(107, 154, 2279, 674), QPoint(167, 154)}));

// version picks the version line over the title; lastHeight is the height of the picture the
// version line follows.
struct LineCase {
    const char* what;
    const char* keys;
    bool chineseSelected;
    bool version;
    int lastHeight;
    QPoint baseline;
    int size;
    bool chinese;
};

// Each row builds the layout from its keys and asks for either the title or the version line.
class LineTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineTable, PlacesTheLine)
{
    const LineCase& c = GetParam();
    const IniFile lang = Lang(c.keys);
    const ReportLayout layout(lang);
    const ReportLine line = c.version ? layout.Version(c.chineseSelected, c.lastHeight) : layout.Title(c.chineseSelected);
    EXPECT_EQ(line.baseline, c.baseline) << c.what;
    EXPECT_EQ(line.size, c.size) << c.what;
    EXPECT_EQ(line.chinese, c.chinese) << c.what;
}

// The title sits at margin + 5 both ways by default, (143, 59), size 12. The version baseline lies
// at the top margin + its y offset (5 by default) + the last picture's height + 150: with top 200,
// offset 0 and height 250 that is 600. Without a language key the font follows chineseSelected.
INSTANTIATE_TEST_SUITE_P(
    TitleAndVersion, LineTable,
    ::testing::Values(
        LineCase{"title by default", "", false, false, 0, QPoint(143, 59), 12, false},
        LineCase{"title font follows the language", "", true, false, 0, QPoint(143, 59), 12, true},
        LineCase{"title with keys", "export_title_x=20\nexport_title_y=30\nexport_title_size=40\nexport_title_lang=1\n",
                 false, false, 0, QPoint(158, 84), 40, true},
        LineCase{"title font key overrides Chinese", "export_title_lang=0\n", true, false, 0, QPoint(143, 59), 12, false},
        // Below a page picture of the default height: T - 5 - 589 - 150 = T - 744.
        LineCase{"version below a default page", "", false, true, 589, QPoint(143, 54 + 744), 12, false},
        LineCase{"version follows the last picture's height", "", false, true, 430, QPoint(143, 54 + 585), 12, false},
        LineCase{"version with keys and margins",
                 "export_left=100\nexport_top=200\nexport_version_x=0\nexport_version_y=0\nexport_version_size=30\n",
                 true, true, 250, QPoint(100, 600), 30, true}));

struct ModelCase {
    const char* model;
    bool sheet;
    bool calculator;
};

class ModelTable : public ::testing::TestWithParam<ModelCase> {};

// No model here gets both: the calculator goes only to the exact names AERO_ESC and AERO_ESC_HV,
// while AERO_ESC_HV2, one character longer, gets the setup sheet instead.
TEST_P(ModelTable, ChoosesSheetAndCalculator)
{
    const ModelCase& c = GetParam();
    EXPECT_EQ(ReportHasSetupSheet(QString::fromUtf8(c.model)), c.sheet) << c.model;
    EXPECT_EQ(ReportHasCalculator(QString::fromUtf8(c.model)), c.calculator) << c.model;
}

INSTANTIATE_TEST_SUITE_P(
    Models, ModelTable,
    ::testing::Values(ModelCase{"ROAD_ESC", true, false}, ModelCase{"AERO_ESC", false, true},
                      ModelCase{"AERO_ESC_HV", false, true}, ModelCase{"MARINE_ESC", false, false},
                      ModelCase{"S.BUS2 Bridge", false, false}, ModelCase{"KOLVIR_V5", false, false},
                      // The first list compares whole names, the second looks inside them.
                      ModelCase{"AERO_ESC_HV2", true, false}, ModelCase{"Corvelle_V3 Pro", true, false},
                      ModelCase{"X-Corvelle_HV_V4-120A", false, false}, ModelCase{"Corvelle_V5_80A", false, false},
                      ModelCase{"", true, false}));

} // namespace
