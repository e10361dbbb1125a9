// The plot-grid editors (curves without advanced curves, rpm tables,
// frequency curves) and the track-bar editor, opened by itemClick.

#include "shell/mainwindow.h"

#include "curves/curvetext.h"
#include "curves/frmadjust.h"
#include "curves/frmgraph.h"
#include "curves/plotgridwidget.h"
#include "params/definition.h"
#include "params/itemkinds.h"
#include "params/pagesurface.h"
#include "shell/logger.h"
#include "shell/uiservice.h"
#include "shell/utils.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <optional>

namespace {

// The item a link text names; an empty text stands for `fallback`.
std::optional<int> LinkedItem(const QString& link, int fallback)
{
    // A blank link, spaces included, falls back to the item the caller names. A link that is not a
    // decimal number gives nullopt, which the callers report as naming no list.
    if (link.trimmed().isEmpty()) return fallback;
    int n = 0;
    if (!ParseDecimalInt(link.trimmed(), &n)) return std::nullopt;
    return n;
}

// The limits of an rpm table, in rpm. A range that ReadRpmRange returns always has its maximum
// above its minimum.
struct RpmRange {
    int minimum = 0;
    int maximum = 0;
};

} // namespace

namespace {
// The selected entry of combo cbItem<n> and its index; nullopt when there is no such combo.
std::optional<std::pair<int, QString>> SelectedEntry(PageSurface& surface, int n)
{
    // Only a combo-kind control named cbItem<n> counts. So does only a selected index inside its
    // entry list: -1, for nothing selected, also gives nullopt.
    const QString name = QStringLiteral("cbItem%1").arg(n);
    if (surface.Kind(name) != ControlKind::Combo) return std::nullopt;
    const int index = surface.ComboIndex(name);
    const QStringList items = surface.ComboItems(name);
    if (index < 0 || index >= items.size()) return std::nullopt;
    return std::make_pair(index, items.at(index));
}

// The rpm range of an rpm table from its minimum and maximum combos, or the
// reason it cannot be read.
std::optional<RpmRange> ReadRpmRange(PageSurface& surface, const ITEM& item, int k, QString* why)
{
    RpmRange range;
    // With blank links, the minimum comes from item k - 2 and the maximum from item k - 1. Each
    // pass writes through `out`, and the first failure stops with its reason in *why.
    for (auto [link, fallback, out] : {std::make_tuple(item.minlink, k - 2, &range.minimum),
                                       std::make_tuple(item.maxlink, k - 1, &range.maximum)}) {
        const std::optional<int> n = LinkedItem(link, fallback);
        const auto entry = n ? SelectedEntry(surface, *n) : std::nullopt;
        if (!entry) {
            *why = QStringLiteral("the link \"%1\" names no list").arg(link);
            return std::nullopt;
        }
        const std::optional<int> rpm = UnitEntryValue(PlainEntry(entry->second), QStringLiteral("rpm"));
        if (!rpm) {
            *why = QStringLiteral("\"%1\" is not a number of rpm").arg(entry->second);
            return std::nullopt;
        }
        *out = *rpm;
    }
    // Equal limits are refused too, because LoadRpmTable divides by the scale (maximum - minimum)
    // / 256, which would then be zero.
    if (range.maximum <= range.minimum) {
        *why = QStringLiteral("the rpm range %1..%2 is empty").arg(range.minimum).arg(range.maximum);
        return std::nullopt;
    }
    return range;
}

template <class Form>
void SetButtonTexts(const TfrmInterface& w, Form* form)
{
    form->btnOk->setText(w.LangText(QStringLiteral("btn_Ok"), QStringLiteral("Ok")));
    form->btnCancel->setText(w.LangText(QStringLiteral("btn_Cancel"), QStringLiteral("Cancel")));
}

void SetLabelText(QLabel* label, const QString& text)
{
    label->setText(text);
    label->adjustSize();
}

} // namespace

// Mode 9 is an rpm table with a lock; the other modes here are 256-byte curves. The links are read
// before the form exists, so a bad link only logs its reason and returns false.
bool TfrmInterface::OpenGraphEditor(int k, const ITEM& item, QByteArray& table)
{
    std::optional<RpmRange> range;
    int lock = 0;
    if (item.mode == 9) {
        QString why;
        range = ReadRpmRange(Surface(), item, k, &why);
        // When the lock link is blank, the lock comes from item k - 3. Its value is the index of
        // the selected entry, not the entry's text.
        const std::optional<int> lockItem = LinkedItem(item.locklink, k - 3);
        const auto lockEntry = lockItem ? SelectedEntry(Surface(), *lockItem) : std::nullopt;
        // A range failure keeps its own reason; only a good range with a bad lock link gets the
        // lock message.
        if (range && !lockEntry) why = QStringLiteral("the lock link \"%1\" names no list").arg(item.locklink);
        if (!range || !lockEntry) {
            LOGLINE(QStringLiteral("%1 (item %2): the editor stays closed: %3").arg(item.ename).arg(k).arg(why));
            return false;
        }
        lock = lockEntry->first;
    }

    auto* form = new TfrmGraph(this);
    m_graphForm = form;
    PrepareCurveEditor(form);
    form->btnInit->setText(LangText(QStringLiteral("btn_Init"), QStringLiteral("Init")));
    SetButtonTexts(*this, form);
    form->Label3->setText(IsChinese() ? item.cdetail : item.edetail);
    // The form never takes more keys than PlotGrid::MaxKeys, whatever the item's maxnode says.
    form->m_keyLimit = std::min(item.maxnode, static_cast<int32_t>(PlotGrid::MaxKeys));
    if (item.mode == 9) {
        LoadRpmTable(*form, table, range->minimum, range->maximum, lock);
        // The labels go down in eighths of the span: 1000..9000 rpm gives s = 1000, so the labels
        // read 9000, 8000 … 2000, then 1000 on the ninth.
        const int64_t s = (int64_t{range->maximum} - range->minimum) / 8;
        for (int n = 1; n <= 8; ++n) SetLabelText(form->yLabel[static_cast<size_t>(n)], QString::number(range->maximum - (n - 1) * s));
        SetLabelText(form->yLabel[9], QString::number(range->minimum));
        const char* const xs[] = {"1", "8", "16", "24", "32", "40", "48", "56", "64"};
        for (int n = 1; n <= 9; ++n) SetLabelText(form->xLabel[static_cast<size_t>(n)], QString::fromLatin1(xs[n - 1]));
    } else {
        LoadCurve256(*form, table);
        // The x labels read the same list backwards, so x runs from 0% to 100% left to right while
        // y runs from 100% to 0% top down.
        const char* const ys[] = {"100%", "87.5%", "75%", "62.5%", "50%", "37.5%", "25%", "12.5%", "0%"};
        for (int n = 1; n <= 9; ++n) {
            SetLabelText(form->yLabel[static_cast<size_t>(n)], QString::fromLatin1(ys[n - 1]));
            SetLabelText(form->xLabel[static_cast<size_t>(n)], QString::fromLatin1(ys[9 - n]));
        }
    }
    form->PlotGrid1->update();
    const bool ok = RunCurveEditor(form);
    // In mode 9, range holds a value here, because a missing range returned early.
    if (ok) table = item.mode == 9 ? SaveRpmTable(*form, range->minimum, range->maximum) : SaveCurve256(*form);
    CloseGridEditor(form, m_graphForm);
    return ok;
}

// Outside snapshot mode the form is freed, the member pointer is cleared and the help panel is
// restored; in snapshot mode all three stay as they are.
template <class Form>
void TfrmInterface::CloseGridEditor(Form* form, Form*& member)
{
    // In snapshot mode the editor stays open for the report, which frees it.
    if (m_snapshotMode) return;
    delete form;
    member = nullptr;
    RestoreHelpPanel();
}

bool TfrmInterface::OpenGraph2Editor(int k, const ITEM& item, QByteArray& table)
{
    Q_UNUSED(k);
    const bool brake = IsBrakeItem(item.ename);
    auto* form = new TfrmGraph2(this);
    m_graph2Form = form;
    PrepareCurveEditor(form);
    form->btnInit->setText(LangText(QStringLiteral("btn_Init"), QStringLiteral("Init")));
    SetButtonTexts(*this, form);
    form->Label3->setText(IsChinese() ? item.cdetail : item.edetail);
    // The five y labels, top down: a brake curve tops out at 16k and a throttle curve at 32k.
    const char* const brakeLabels[] = {"16k", "12k", "8k", "4k", "0k"};
    const char* const throttleLabels[] = {"32k", "24k", "16k", "8k", "0k"};
    for (int n = 1; n <= 5; ++n)
        SetLabelText(form->yLabel[static_cast<size_t>(n)], QString::fromLatin1((brake ? brakeLabels : throttleLabels)[n - 1]));
    form->m_keyLimit = std::min(item.maxnode, static_cast<int32_t>(PlotGrid::MaxKeys));
    // Hardware whose name contains QX490 raises the lowest throttle frequency from 2 to 4 units.
    LoadFrequencyTable(*form, table, brake, m_escInfo.hardware.contains("QX490"));
    form->PlotGrid1->update();
    const bool ok = RunCurveEditor(form);
    if (ok) table = SaveFrequencyTable(*form, brake);
    CloseGridEditor(form, m_graph2Form);
    return ok;
}

// Mode 3 edits 64 16-bit rpm entries within the linked limits; other modes edit 256 bytes on bars
// of 0..255. The form lives on the stack, so no return path leaves anything to free.
bool TfrmInterface::OpenAdjustEditor(int k, const ITEM& item, QByteArray& table)
{
    RpmRange range{0, 255};
    if (item.mode == 3) {
        QString why;
        const std::optional<RpmRange> rpm = ReadRpmRange(Surface(), item, k, &why);
        if (!rpm) {
            LOGLINE(QStringLiteral("%1 (item %2): the editor stays closed: %3").arg(item.ename).arg(k).arg(why));
            return false;
        }
        range = *rpm;
    }
    TfrmAdjust form(this);
    const QRect frame = frameGeometry();
    // The form sits 10 in from the window's right edge, centred vertically: a frame at x 100 and
    // 1000 wide, with a form 300 wide, puts the form at x 790.
    form.move(frame.x() + frame.width() - form.width() - 10, frame.y() + (frame.height() - form.height()) / 2);
    form.CheckBox1->setText(LangText(QStringLiteral("btn_liner"), QStringLiteral("liner on two click")));
    SetButtonTexts(*this, &form);
    if (item.mode == 3) {
        // The bars reach no further than an entry holds, so they show what OK writes.
        const int minimum = RpmEntry(range.minimum);
        form.BuildTrackBars(64, minimum, RpmEntry(range.maximum));
        for (int i = 0; i < 64; ++i) {
            // A zero entry shows at the minimum, where the bars start.
            const int v = Entry16(table, i);
            form.SetBarValue(i, v == 0 ? minimum : v);
        }
        form.SetBarStep(50);
    } else {
        form.BuildTrackBars(256, 0, 255);
        // Each byte is read as unsigned, so 0x80 and above show as 128..255.
        for (int i = 0; i < 256; ++i) form.SetBarValue(i, static_cast<uint8_t>(table.at(i)));
    }
    // Modal also for the report: this editor is never photographed.
    if (Ui().ExecModal(&form) != QDialog::Accepted) return false;
    // Each bar value goes back through RpmEntry into entry i, the same form the bar limits were
    // taken in.
    if (item.mode == 3)
        for (int i = 0; i < 64; ++i) SetEntry16(table, i, RpmEntry(form.BarValue(i)));
    else
        for (int i = 0; i < 256; ++i) table[i] = static_cast<char>(form.BarValue(i));
    return true;
}
