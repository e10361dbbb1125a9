/*
 * Unit tests for the curve text helpers. They check which editor kind a mode and the
 * advanced-curves flag select, the case-sensitive brake name test, strict hex decoding of a table
 * of a given size, uppercase encoding, and half-to-even rounding.
 */
#include "curves/curvetext.h"

#include <gtest/gtest.h>

TEST(CurveText, EditorByKind)
{
    struct Case {
        int mode;
        bool advanced;
        CurveEditorKind kind;
    };
    // Modes 3 and 4 always pick track bars, modes 8 and 12 switch editor on the advanced flag,
    // mode 9 always uses the graph, and other modes pick none.
    const Case cases[] = {
        {3, false, CurveEditorKind::Adjust},  {3, true, CurveEditorKind::Adjust},
        {4, false, CurveEditorKind::Adjust},  {8, false, CurveEditorKind::Graph},
        {8, true, CurveEditorKind::Curve256}, {9, false, CurveEditorKind::Graph},
        {9, true, CurveEditorKind::Graph},    {12, false, CurveEditorKind::Graph2},
        {12, true, CurveEditorKind::Curve64}, {0, false, CurveEditorKind::None},
        {1, false, CurveEditorKind::None},    {5, false, CurveEditorKind::None},
        {13, true, CurveEditorKind::None},
    };
    // The mode and flag are streamed so a failing row can be identified.
    for (const Case& c : cases) EXPECT_EQ(ChooseCurveEditor(c.mode, c.advanced), c.kind) << c.mode << c.advanced;
}

TEST(CurveText, BrakeTestIsCaseSensitiveOnTheEnglishName)
{
    EXPECT_TRUE(IsBrakeItem(QStringLiteral("Brake Curve")));
    // The second case shows that "Brake" anywhere in the name is enough.
    EXPECT_TRUE(IsBrakeItem(QStringLiteral("Drag Brake Freq")));
    EXPECT_FALSE(IsBrakeItem(QStringLiteral("brake curve")));
    EXPECT_FALSE(IsBrakeItem(QStringLiteral("Throttle Curve")));
}

TEST(CurveText, DecodeTakesOnlyATableOfTheItemsSize)
{
    const QByteArray bytes = QByteArray::fromHex("00ff7a10");
    EXPECT_EQ(DecodeCurveTable(QStringLiteral("00FF7A10"), 4), bytes);
    EXPECT_EQ(DecodeCurveTable(QStringLiteral("00ff7a10"), 4), bytes);
    // Rejected in turn: too few and too many digits for four bytes, a non-hex digit, empty text, a
    // blank inside, and a non-Latin character.
    for (const QString& bad : {QStringLiteral("00FF7A"), QStringLiteral("00FF7A1011"), QStringLiteral("00FG7A10"),
                               QStringLiteral(""), QStringLiteral("00 F7A10"), QString::fromUtf8("00FF7A1é")})
        EXPECT_FALSE(DecodeCurveTable(bad, 4)) << bad.toStdString();
    // Encoding always uses uppercase digits.
    EXPECT_EQ(CurveTableText(bytes), QStringLiteral("00FF7A10"));
}

TEST(CurveText, RoundsHalvesToEven)
{
    // 2.4999 and 2.5001 show that only exact halves go to the even neighbour.
    const std::pair<double, int> cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.4999, 2}, {2.5001, 3}};
    for (auto [v, r] : cases) EXPECT_EQ(RoundHalfEven(v), r) << v;
}
