// The key-point chart editors of the curve items with advanced curves: the
// item's key points come from their region of the curve point block, and OK
// gives back the region and the table made from the points.

#include "shell/mainwindow.h"

#include "curves/curvetext.h"
#include "curves/frmcurve256.h"
#include "curves/frmcurve64.h"
#include "curves/keypoints.h"
#include "params/definition.h"
#include "params/itemkinds.h"
#include "params/pagesurface.h"
#include "shell/logger.h"

#include <QComboBox>
#include <QPushButton>

namespace {

// Title, axis titles and the three button texts, common to both editors.
template <class Editor>
void Dress(const TfrmInterface& w, Editor* e, const ITEM& item, bool brake)
{
    const bool chinese = w.IsChinese();
    e->Chart1->SetTitle(chinese ? item.cname : item.ename);
    if (brake) {
        e->Chart1->LeftAxis().title = chinese ? QStringLiteral("刹车力度") : QStringLiteral("Brake Input");
        e->Chart1->BottomAxis().title = chinese ? QStringLiteral("刹车位置") : QStringLiteral("Brake Position");
    } else {
        e->Chart1->LeftAxis().title = chinese ? QStringLiteral("油门输出") : QStringLiteral("Throttle Output");
        e->Chart1->BottomAxis().title = chinese ? QStringLiteral("油门位置") : QStringLiteral("Throttle Position");
    }
    e->BtnReset->setText(w.CurveButtonText(QStringLiteral("btn_Init"), QStringLiteral("Init")));
    e->BtnOK->setText(w.CurveButtonText(QStringLiteral("btn_Ok"), QStringLiteral("Ok")));
    e->BtnCancel->setText(w.CurveButtonText(QStringLiteral("btn_Cancel"), QStringLiteral("Cancel")));
}

// The item's combo box on the current pages (an earlier build's may still
// wait for its deletion).
const QComboBox* CurrentItemCombo(const TfrmInterface& w, int k)
{
    for (size_t n = 2; n <= 7; ++n)
        if (const QWidget* page = w.tabLayout[n])
            if (const auto* c = page->findChild<QComboBox*>(ComboName(k))) return c;
    return nullptr;
}

} // namespace

bool TfrmInterface::OpenCurve256Editor(int, const ITEM& item, QByteArray& table, std::array<uint8_t, 256>& points)
{
    const bool brake = IsBrakeItem(item.ename);
    const CurveRegion region = KeyPointRegion(false, brake);

    auto* editor = new TfrmCurve256(this);
    m_curve256Form = editor;
    PrepareCurveEditor(editor);
    Dress(*this, editor, item, brake);
    editor->m_xMin = 0;
    editor->m_xMax = 100;
    editor->m_yMin = 0;
    editor->m_yMax = 100;
    for (const KeyPoint& p : ReadKeyPoints(points, region)) editor->AddPoint(p.x, p.y);
    if (editor->Points().empty())
        for (const KeyPoint& p : FivePoints({0, 100, 0, 100}, std::nullopt)) editor->AddPoint(p.x, p.y);

    const bool ok = RunCurveEditor(editor);
    if (m_snapshotMode) return false;
    if (ok) {
        WriteKeyPoints(points, region, editor->Points());
        editor->BuildTable256();
        table = TableBytes(editor->m_table);
    }
    m_curve256Form = nullptr;
    delete editor;
    RestoreHelpPanel();
    return ok;
}

bool TfrmInterface::OpenCurve64Editor(int k, const ITEM& item, QByteArray& table, std::array<uint8_t, 256>& points)
{
    const bool brake = IsBrakeItem(item.ename);
    const CurveRegion region = KeyPointRegion(true, brake);
    const FrequencyChartLimits limits = FrequencyLimitsFor(brake, m_escInfo.hardware);

    auto* editor = new TfrmCurve64(this);
    m_curve64Form = editor;
    PrepareCurveEditor(editor);
    Dress(*this, editor, item, brake);
    editor->m_xMin = 0;
    editor->m_xMax = 100;
    editor->m_yMin = limits.yMin;
    editor->m_yMax = limits.yMax;
    editor->m_axisMin = 0;
    editor->m_axisMax = limits.axisMax;
    editor->m_itemName = item.ename;
    for (const KeyPoint& p : ReadKeyPoints(points, region)) editor->AddPoint(p.x, p.y);
    if (editor->Points().empty()) {
        // A flat curve at the frequency of the item's factory default, when
        // that entry reads as a number with a unit ("8k").
        const int64_t at = int64_t{m_layout.m_defaultsOffset} + k;
        const int def = at >= 0 && at < static_cast<int64_t>(m_paramImage.size()) ? m_paramImage[static_cast<size_t>(at)] : -1;
        const QComboBox* combo = CurrentItemCombo(*this, k);
        const QString entry = combo && def >= 0 && def < combo->count() ? combo->itemText(def) : QString();
        if (const std::optional<double> f = LeadingNumber(entry))
            for (const KeyPoint& p : FivePoints({0, 100, limits.yMin, limits.yMax}, 2 * *f)) editor->AddPoint(p.x, p.y);
    }

    bool ok = RunCurveEditor(editor);
    if (m_snapshotMode) return false;
    if (ok && editor->Points().empty()) {
        // Nothing to build a table from: the item keeps its table and points.
        LOGLINE(QStringLiteral("%1 (item %2): no key point; the curve stays as it was").arg(item.ename).arg(k));
        ok = false;
    }
    if (ok) {
        WriteKeyPoints(points, region, editor->Points());
        editor->BuildTable64(64, 63, editor->m_yMax);
        table = TableBytes(editor->m_table);
    }
    m_curve64Form = nullptr;
    delete editor;
    RestoreHelpPanel();
    return ok;
}
