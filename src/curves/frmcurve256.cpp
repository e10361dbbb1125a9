/*
 * Sets up the key-point editor for a 256-entry curve: both axes run from 0 to 100 percent in steps
 * of 10. Init resets to five points over that square, and BuildTable256 fills m_table from the
 * points.
 */
#include "frmcurve256.h"

TfrmCurve256::TfrmCurve256(QWidget* owner) : KeyPointEditor(owner)
{
    setObjectName(QStringLiteral("frmCurve256"));
    Chart1->BottomAxis() = {0, 100, 10, QStringLiteral("Throttle Position")};
    Chart1->LeftAxis() = {0, 100, 10, QStringLiteral("Throttle Output")};
    Chart1->SetLabelText([](bool, double v) { return QString::number(v, 'g', 6) + QLatin1Char('%'); });
    Chart1->SetMarkText([](const KeyPoint& p) { return PercentMarkText(p); });
}

KeyPoints TfrmCurve256::ResetPoints() const
{
    return FivePoints({0, 100, 0, 100}, std::nullopt);
}

void TfrmCurve256::BuildTable256()
{
    m_table = ::BuildTable256(m_points);
}
