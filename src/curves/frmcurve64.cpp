/*
 * Sets up the key-point editor for a 64-entry frequency curve, with kHz labels on the Y axis and a
 * combo box of presets. FormShow fills the presets and copies the axis limits before the base
 * class shows the window, so m_itemName, m_yMin and the limit members must be set before showing.
 * Picking a preset replaces all points.
 */
#include "frmcurve64.h"

#include "curves/curvetext.h"
#include "params/itemkinds.h"
#include "shell/logger.h"

#include <QComboBox>
#include <QSlider>

TfrmCurve64::TfrmCurve64(QWidget* owner) : KeyPointEditor(owner)
{
    setObjectName(QStringLiteral("frmCurve64"));
    Chart1->BottomAxis() = {0, 100, 10, QStringLiteral("Throttle Position")};
    Chart1->LeftAxis() = {0, 80, 10, QStringLiteral("Throttle Output")};
    Chart1->SetLabelText([](bool left, double v) {
        return left ? KhzAxisLabel(static_cast<int>(v)) : QString::number(v, 'g', 6) + QLatin1Char('%');
    });
    Chart1->SetMarkText([](const KeyPoint& p) { return KhzMarkText(p); });

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(190, 584, 100, 21);
    ComboBox1->setEditable(false);
    connect(ComboBox1, &QComboBox::activated, this, &TfrmCurve64::ComboBox1Change);
}

void TfrmCurve64::FormShow()
{
    // The preset list depends on whether the item is a brake curve and on m_yMin.
    const bool brake = IsBrakeItem(m_itemName);
    ComboBox1->clear();
    ComboBox1->addItems(FrequencyPresets(brake, m_yMin));
    // With no current entry, no preset looks chosen until the user picks one.
    ComboBox1->setCurrentIndex(-1);
    Chart1->LeftAxis().min = m_axisMin;
    Chart1->LeftAxis().max = m_axisMax;
    Chart1->BottomAxis().min = m_xMin;
    Chart1->BottomAxis().max = m_xMax;
    KeyPointEditor::FormShow();
}

void TfrmCurve64::InitYTrackBarRange()
{
    LogMessage(0, QStringLiteral("InitYTrackBarRange"));
    // From yMin to yMax exactly, the range that dragging and the steps keep.
    KeyPointEditor::InitYTrackBarRange();
}

void TfrmCurve64::ComboBox1Change(int index)
{
    // Y is kept in 0.5 kHz units, so the preset's number is doubled: an entry starting with 8
    // gives Y 16. An entry with no leading number changes nothing.
    const std::optional<double> f = LeadingNumber(ComboBox1->itemText(index));
    if (!f) return;
    ReplacePoints(FivePoints(Limits(), 2 * *f));
}

KeyPoints TfrmCurve64::ResetPoints() const
{
    return FivePoints(Limits(), m_yMin);
}

void TfrmCurve64::BuildTable64(int count, int lastIndex, int yFull)
{
    m_table = ::BuildTable64(m_points, count, lastIndex, yFull, m_xMax, m_yMax);
}
