/*
 * Checks the page-selection rules: VisiblePage turns a tab tag, a model text, a hardware text and
 * the checked device kind into a page number, where 0 means no page, and HelpPaneShown says which
 * tags show the help pane. Each table is walked in a single loop, and the failure message names
 * the inputs that broke.
 */
#include "shell/pagerules.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

using K = DeviceKind;

TEST(PageRules, VisiblePageByTagDeviceAndModel)
{
    struct Case {
        int tag;
        const char* model;
        const char* hardware;
        DeviceKind checked;
        int page;
    };
    // In these cases tag 3 gives 11 when the model text holds one of the listed model names
    // anywhere, matched case-sensitively, and 4 otherwise; a bridge model with no such name gives
    // 0. Tag 7 depends on the kind: Travobus1 keeps 8, Travobus2 to 4 give 12 and Travobus5 gives
    // 0. Tag 11 needs LcdProgramCard and reads only the hardware text. Tags 12 and -1, outside the
    // table, give 0.
    const Case cases[] = {
        {0, "", "", K::EscSpeedController, 1},
        {1, "", "", K::EscSpeedController, 2},
        {2, "", "", K::None, 3},
        {3, "Corvelle_V3", "", K::EscSpeedController, 4},
        {3, "X Corvelle_V5 plus", "", K::EscSpeedController, 11},
        {3, "Corvelle_HV_V4", "", K::EscSpeedController, 11},
        {3, "KOLVIR_V5", "", K::EscSpeedController, 11},
        {3, "kolvir_v5", "", K::EscSpeedController, 4},   // case-sensitive
        {3, "S.BUS2 Bridge", "", K::EscSpeedController, 0},
        {3, "S.BUS2 Bridge Corvelle_V4", "", K::EscSpeedController, 11},
        {4, "", "", K::EscSpeedController, 5},
        {5, "", "", K::EscSpeedController, 6},
        {6, "", "", K::EscSpeedController, 7},
        {7, "", "", K::EscSpeedController, 8},
        {7, "", "", K::Travobus1, 8},
        {7, "", "", K::Travobus2, 12},
        {7, "", "", K::Travobus3, 12},
        {7, "", "", K::Travobus4, 12},
        {7, "", "", K::Travobus5, 0},
        {8, "", "", K::EscSpeedController, 9},
        {9, "", "", K::EscSpeedController, 10},
        {10, "TRAVOBUS V2", "", K::Travobus5, 13},
        {10, "ESC V2", "", K::Travobus5, 0},
        {10, "TRAVOBUS", "", K::Travobus4, 0},
        {11, "", "HW QX325 b", K::LcdProgramCard, 14},
        {11, "QX325", "", K::LcdProgramCard, 0},   // the hardware text decides
        {11, "", "QX325", K::EscSpeedController, 0},
        {12, "", "", K::EscSpeedController, 0},
        {-1, "", "", K::EscSpeedController, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VisiblePage(c.tag, c.model, c.hardware, c.checked), c.page)
            << "tag " << c.tag << " model " << c.model << " kind " << static_cast<int>(c.checked);
}

TEST(PageRules, HelpPaneTags)
{
    QList<int> shown;
    // The sweep goes one step past each end of the used tags, so -1 and 12 prove that outside tags
    // show no pane; 0, 8 and 10 lie inside and are still hidden.
    for (int tag = -1; tag <= 12; ++tag)
        if (HelpPaneShown(tag)) shown << tag;
    EXPECT_EQ(shown, QList<int>({1, 2, 3, 4, 5, 6, 7, 9, 11}));
}

} // namespace
