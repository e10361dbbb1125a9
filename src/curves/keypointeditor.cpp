/*
 * Builds a fixed-size frameless dialog that edits a list of key points on a KeyPointChart, which
 * draws straight from the editor's own m_points. The selected index m_selected drives everything
 * else: Resync recolours the chart, redraws the point-button pictures, sets the X slider's range
 * and puts both sliders on the selected point. Points change through dragging on the chart, the
 * two sliders, the four step buttons (one press or a timed repeat), and the add, delete and reset
 * buttons, each going through the edit functions of keypoints and then repainting. m_syncingBars
 * is held true while the code itself moves the sliders, so their change handlers do not write the
 * slider value back into the point. Subclasses supply ResetPoints and can override FormShow and
 * InitYTrackBarRange.
 */
#include "keypointeditor.h"

#include "shell/logger.h"
#include "shell/programfolder.h"
#include "shell/utils.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <cmath>

namespace {

// Pixel distance from a dot's centre within which a left press picks that point.
constexpr int HitRadius = 5;

// The program's own drawing of a point-button picture: a blue sign on a light
// face when usable ("...1.png"), grey when not ("...2.png").
QPixmap PaintPicture(const QString& name)
{
    // For example "delpoint2.png" gives the base "delpoint2", which splits into the kind
    // "delpoint" and the state '2'.
    const QString base = QFileInfo(name).completeBaseName();
    if (base.size() < 2) return {};
    const QChar state = base.back();
    const QString kind = base.left(base.size() - 1);
    // Only the four kinds and the states '1' and '2' are drawn; any other name gives a null
    // pixmap, which makes SetPicture fall back to text.
    if ((state != QLatin1Char('1') && state != QLatin1Char('2')) ||
        (kind != QLatin1String("left") && kind != QLatin1String("right") && kind != QLatin1String("delpoint") &&
         kind != QLatin1String("addpoint")))
        return {};
    const bool usable = state == QLatin1Char('1');
    // The drawing is 28 by 28 pixels, matching the icon size cap in SetPicture.
    QPixmap pm(28, 28);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor ink = usable ? QColor(20, 90, 200) : QColor(170, 170, 170);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    if (kind == QLatin1String("left") || kind == QLatin1String("right")) {
        QPainterPath tri;
        if (kind == QLatin1String("left")) {
            tri.moveTo(6, 14);
            tri.lineTo(21, 5);
            tri.lineTo(21, 23);
        } else {
            tri.moveTo(22, 14);
            tri.lineTo(7, 5);
            tri.lineTo(7, 23);
        }
        tri.closeSubpath();
        p.drawPath(tri);
    } else {
        // A point on a line, with a plus or a cross beside it.
        p.setPen(QPen(ink, 2));
        p.drawLine(QPointF(3, 24), QPointF(16, 11));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(11, 16), 3.5, 3.5);
        p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
        if (kind == QLatin1String("addpoint")) {
            p.drawLine(QPointF(20, 3), QPointF(20, 13));
            p.drawLine(QPointF(15, 8), QPointF(25, 8));
        } else {
            p.drawLine(QPointF(16, 4), QPointF(24, 12));
            p.drawLine(QPointF(24, 4), QPointF(16, 12));
        }
    }
    return pm;
}

} // namespace

QPixmap ButtonPicture(const QString& fileName)
{
    // Only a plain file name is looked up, never a path.
    if (fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\'))) return {};
    // The current folder is tried before the program's folder; the first existing file that loads
    // as an image wins.
    for (const QString& dir : {QDir::currentPath(), ProgramFolder()}) {
        const QString path = QDir(dir).filePath(fileName);
        if (!QFileInfo::exists(path)) continue;
        QPixmap pm(path);
        if (!pm.isNull()) return pm;
    }
    // No file was found or none could be loaded, so the built-in drawing is used.
    return PaintPicture(fileName);
}

KeyPointEditor::KeyPointEditor(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setFixedSize(721, 619);

    Chart1 = new KeyPointChart(this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setGeometry(0, 0, 660, 500);
    // The chart keeps a pointer to m_points, so every later edit to m_points shows on the next
    // repaint without copying.
    Chart1->SetPoints(&m_points);

    const auto button = [this](const char* name, int x, int y, int w, int h, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, y, w, h);
        // Dialog push buttons are auto-default otherwise, and Enter could then press the focused
        // step or point button.
        b->setAutoDefault(false);
        return b;
    };
    BtnXAdd = button("BtnXAdd", 311, 517, 33, 33, QStringLiteral("X+"));
    BtnXMinus = button("BtnXMinus", 361, 517, 33, 33, QStringLiteral("X-"));
    BtnYAdd = button("BtnYAdd", 675, 160, 31, 33, QStringLiteral("Y+"));
    BtnYMinus = button("BtnYMinus", 675, 200, 33, 33, QStringLiteral("Y-"));
    BtnPrev = button("BtnPrev", 16, 517, 33, 33, {});
    BtnNext = button("BtnNext", 66, 517, 33, 33, {});
    BtnDelPoint = button("BtnDelPoint", 120, 517, 33, 33, {});
    BtnAddPoint = button("BtnAddPoint", 170, 517, 33, 33, {});
    BtnReset = button("BtnReset", 331, 582, 81, 25, QStringLiteral("Reset"));
    BtnCancel = button("BtnCancel", 450, 582, 81, 25, QStringLiteral("Cancel"));
    BtnOK = button("BtnOK", 569, 582, 81, 25, QStringLiteral("OK"));

    XTrackBar = new QSlider(Qt::Horizontal, this);
    XTrackBar->setObjectName(QStringLiteral("XTrackBar"));
    XTrackBar->setGeometry(400, 522, 260, 22);
    // Slider positions are tenths of a percent: 0..1000 covers 0.0..100.0.
    XTrackBar->setRange(0, 1000);
    XTrackBar->setTickInterval(100);
    XTrackBar->setTickPosition(QSlider::TicksBelow);
    YTrackBar = new QSlider(Qt::Vertical, this);
    YTrackBar->setObjectName(QStringLiteral("YTrackBar"));
    YTrackBar->setGeometry(681, 240, 22, 260);
    YTrackBar->setRange(0, 1000);
    YTrackBar->setTickInterval(10);
    // Maximum at the bottom: up means more output.
    YTrackBar->setInvertedAppearance(true);
    // Both appearance and keys are inverted, so the slider's value still rises toward the bottom,
    // as SetTrackBar and YTrackBarChange assume.
    YTrackBar->setInvertedControls(true);

    LongPressTimer = new QTimer(this);
    LongPressTimer->setObjectName(QStringLiteral("LongPressTimer"));
    LongPressTimer->setInterval(LongPressSchedule::TickPeriod);
    IncrementTimer = new QTimer(this);
    IncrementTimer->setObjectName(QStringLiteral("IncrementTimer"));
    // This first interval is replaced: LongPressTimerTimer restarts this timer with RepeatPeriod.
    IncrementTimer->setInterval(LongPressSchedule::FirstRepeat);

    connect(Chart1, &KeyPointChart::MouseDown, this, &KeyPointEditor::Chart1MouseDown);
    connect(Chart1, &KeyPointChart::MouseMove, this, &KeyPointEditor::Chart1MouseMove);
    connect(Chart1, &KeyPointChart::MouseUp, this, &KeyPointEditor::Chart1MouseUp);
    connect(BtnReset, &QPushButton::clicked, this, &KeyPointEditor::BtnResetClick);
    connect(BtnPrev, &QPushButton::clicked, this, &KeyPointEditor::BtnPrevClick);
    connect(BtnNext, &QPushButton::clicked, this, &KeyPointEditor::BtnNextClick);
    connect(BtnDelPoint, &QPushButton::clicked, this, &KeyPointEditor::BtnDelPointClick);
    connect(BtnAddPoint, &QPushButton::clicked, this, &KeyPointEditor::BtnAddPointClick);
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The four step buttons use pressed and released rather than clicked, so holding one can
    // repeat its step through the two timers.
    const std::pair<QPushButton*, int> steps[] = {
        {BtnXAdd, StepXUp}, {BtnXMinus, StepXDown}, {BtnYAdd, StepYUp}, {BtnYMinus, StepYDown}};
    for (const auto& [b, mode] : steps) {
        // Copied into a plain local because a structured binding cannot be captured by a lambda
        // before C++20.
        const int m = mode;
        connect(b, &QPushButton::pressed, this, [this, m] { StepButtonDown(m); });
        connect(b, &QPushButton::released, this, [this, m] { StepButtonUp(m); });
    }
    connect(LongPressTimer, &QTimer::timeout, this, &KeyPointEditor::LongPressTimerTimer);
    connect(IncrementTimer, &QTimer::timeout, this, &KeyPointEditor::IncrementTimerTimer);
    connect(XTrackBar, &QSlider::valueChanged, this, &KeyPointEditor::XTrackBarChange);
    connect(YTrackBar, &QSlider::valueChanged, this, &KeyPointEditor::YTrackBarChange);

    // Runs with no points yet, so the add picture is the usable one and the others are set as for
    // a first point.
    InitButton();
}

KeyPointEditor::~KeyPointEditor() = default;

void KeyPointEditor::AddPoint(double x, double y)
{
    // The new point goes in by X order, after any points with the same X; m_selected is not moved,
    // so an insert before it changes which point is selected.
    InsertByX(m_points, {x, y});
    Chart1->update();
}

void KeyPointEditor::ColourPoints()
{
    // The chart only stores the index; update makes the recoloured dot appear.
    Chart1->SetSelected(m_selected);
    Chart1->update();
}

void KeyPointEditor::SetPicture(QPushButton* button, const QString& file, const QString& fallback)
{
    const QPixmap pm = ButtonPicture(file);
    if (pm.isNull()) {
        button->setIcon({});
        button->setText(fallback);
    } else {
        button->setText({});
        button->setIcon(QIcon(pm));
        // Capped at 28 by 28 so that a larger image file does not overflow the 33-pixel buttons.
        button->setIconSize(pm.size().boundedTo(QSize(28, 28)));
    }
}

void KeyPointEditor::InitButton()
{
    LogMessage(0, QStringLiteral("InitButton"));
    const int count = static_cast<int>(m_points.size());
    // Only the pictures change here; the buttons stay enabled, and each click handler makes its
    // own check.
    const bool first = m_selected <= 0;
    const bool last = !first && m_selected >= count - 1;
    SetPicture(BtnPrev, first ? QStringLiteral("left2.png") : QStringLiteral("left1.png"), QStringLiteral("<"));
    SetPicture(BtnNext, last ? QStringLiteral("right2.png") : QStringLiteral("right1.png"), QStringLiteral(">"));
    // Greyed at either end because DeleteInnerPoint removes only inner points.
    SetPicture(BtnDelPoint, first || last ? QStringLiteral("delpoint2.png") : QStringLiteral("delpoint1.png"),
               QStringLiteral("-"));
    SetPicture(BtnAddPoint, count < MaxEditorPoints ? QStringLiteral("addpoint1.png") : QStringLiteral("addpoint2.png"),
               QStringLiteral("+"));
}

void KeyPointEditor::InitXTrackBarRange()
{
    LogMessage(0, QStringLiteral("InitXTrackBarRange"));
    if (m_points.empty()) return;
    m_syncingBars = true;
    // Slider units are tenths: an inner point with neighbours at 20 and 40 gets 201..399, which
    // keeps it off both neighbours; an end point gets the single position m_xMin.
    const auto [lo, hi] = XTrackRange(m_points, m_selected, m_xMin);
    const int count = static_cast<int>(m_points.size());
    if (m_selected > 0 && m_selected < count - 1)
        LogMessage(0, QStringLiteral("XTrackBar Min: %1 Max: %2").arg(lo).arg(hi));
    // setRange can move the slider's value and emit valueChanged, which m_syncingBars makes
    // XTrackBarChange ignore.
    XTrackBar->setRange(lo, hi);
    m_syncingBars = false;
}

void KeyPointEditor::InitYTrackBarRange()
{
    m_syncingBars = true;
    // Tenths again: m_yMin 0 and m_yMax 100 give 0..1000.
    YTrackBar->setRange(m_yMin * 10, m_yMax * 10);
    m_syncingBars = false;
}

void KeyPointEditor::SetTrackBar()
{
    if (m_points.empty()) return;
    m_syncingBars = true;
    // Requires m_selected to be a valid index into a non-empty list.
    const KeyPoint& p = m_points[static_cast<size_t>(m_selected)];
    // The bar runs from yMin to yMax with its maximum at the bottom: a
    // position reads back as Y = (minimum + maximum - position) / 10.
    const int x = TruncToInt(std::round(p.x * 10));
    // For example on 0..1000 a Y of 25.0 gives 1000 + 0 - 250 = 750, and YTrackBarChange reads 750
    // back as 25.0.
    const int y = TruncToInt(std::round(YTrackBar->maximum() + YTrackBar->minimum() - p.y * 10));
    LogMessage(0, QStringLiteral("SetTrackBar NowIndex: %1").arg(m_selected));
    LogMessage(0, QStringLiteral("XTrackBar Position: %1 YTrackBar Position: %2").arg(x).arg(y));
    // Without m_syncingBars these calls would trigger the change handlers, which would store the
    // rounded slider value back into the point.
    XTrackBar->setValue(x);
    YTrackBar->setValue(y);
    XTrackBar->update();
    YTrackBar->update();
    m_syncingBars = false;
}

bool KeyPointEditor::HitTestPoint(int x, int y, int radius)
{
    // Points are checked in index order, so where dots overlap the lowest index is picked.
    for (size_t i = 0; i < m_points.size(); ++i) {
        const QPointF at = Chart1->PixelOf(m_points[i]);
        if (std::hypot(at.x() - x, at.y() - y) <= radius) {
            m_selected = static_cast<int>(i);
            ColourPoints();
            InitButton();
            // The sliders are not moved here; Chart1MouseUp calls SetTrackBar after the press and
            // any drag.
            InitXTrackBarRange();
            return true;
        }
    }
    return false;
}

void KeyPointEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void KeyPointEditor::FormShow()
{
    // Each showing starts on the first point and sets every control from the current points and
    // limits.
    m_selected = 0;
    ColourPoints();
    InitButton();
    InitXTrackBarRange();
    InitYTrackBarRange();
    SetTrackBar();
    Chart1->update();
}

void KeyPointEditor::Chart1MouseDown(Qt::MouseButton button, QPoint pos)
{
    if (button != Qt::LeftButton) return;
    LogMessage(0, QStringLiteral("MouseDown X: %1, Y: %2").arg(pos.x()).arg(pos.y()));
    // A press that misses every dot does not start a drag, so the following moves are ignored.
    if (HitTestPoint(pos.x(), pos.y(), HitRadius)) m_dragging = true;
}

void KeyPointEditor::Chart1MouseMove(QPoint pos)
{
    if (!m_dragging || m_points.empty()) return;
    const KeyPoint at = Chart1->ValueAt(pos);
    // The chart's values are single precision.
    const double x = static_cast<float>(at.x);
    const double y = static_cast<float>(at.y);
    // DragTarget pins end points to m_xMin or m_xMax, keeps inner points between their neighbours,
    // clamps Y to the limits and rounds both to tenths.
    const KeyPoint to = DragTarget(m_points, m_selected, x, y, Limits());
    LogMessage(0, QStringLiteral("MouseMove X: %1, Y: %2 new X: %3 new Y: %4").arg(x).arg(y).arg(to.x).arg(to.y));
    // The sliders are only synced on release, which keeps them from jumping on every move.
    m_points[static_cast<size_t>(m_selected)] = to;
    Chart1->update();
}

void KeyPointEditor::Chart1MouseUp(Qt::MouseButton, QPoint)
{
    if (m_dragging) {
        LogMessage(0, QStringLiteral("Chart1MouseUp"));
        SetTrackBar();
    }
    // Cleared on any button's release, even when the press was not a left one.
    m_dragging = false;
}

void KeyPointEditor::Resync()
{
    ColourPoints();
    InitButton();
    // Must come before SetTrackBar so that the X slider already has the selected point's range
    // when its value is set.
    InitXTrackBarRange();
    SetTrackBar();
}

void KeyPointEditor::ReplacePoints(const KeyPoints& points)
{
    m_points = points;
    // The selection goes back to the first point because the old index may not exist in the new
    // list.
    m_selected = 0;
    Resync();
}

void KeyPointEditor::BtnResetClick()
{
    ReplacePoints(ResetPoints());
}

void KeyPointEditor::BtnPrevClick()
{
    // Stops at the first point instead of wrapping.
    if (m_points.empty() || m_selected <= 0) return;
    LogMessage(0, QStringLiteral("BtnPrevClick"));
    --m_selected;
    Resync();
}

void KeyPointEditor::BtnNextClick()
{
    if (m_points.empty() || m_selected >= static_cast<int>(m_points.size()) - 1) return;
    LogMessage(0, QStringLiteral("BtnNextClick"));
    ++m_selected;
    Resync();
}

void KeyPointEditor::BtnDelPointClick()
{
    // Delete returns -1 for the end points, leaving everything unchanged; otherwise the selection
    // moves to the point before the removed one.
    const int to = DeleteInnerPoint(m_points, m_selected);
    if (to < 0) return;
    m_selected = to;
    Resync();
}

void KeyPointEditor::BtnAddPointClick()
{
    // Adds the midpoint between the selected point and the next one and selects it; -1 when the
    // list is full or the last point is selected.
    const int to = AddMidPoint(m_points, m_selected);
    if (to < 0) return;
    m_selected = to;
    Resync();
}

namespace {
const char* StepName(int mode)
{
    switch (mode) {
    case StepXUp: return "XAdd";
    case StepXDown: return "XMinus";
    case StepYUp: return "YAdd";
    // Also catches any mode that is not one of the other three.
    default: return "YMinus";
    }
}
} // namespace

void KeyPointEditor::StepButtonDown(int mode)
{
    LogMessage(0, QStringLiteral("%1 Down").arg(QLatin1String(StepName(mode))));
    m_press.Press(mode);
    // A repeat still running from an earlier press is stopped before the long-press timing starts
    // again.
    IncrementTimer->stop();
    LongPressTimer->start(LongPressSchedule::TickPeriod);
}

void KeyPointEditor::StepButtonUp(int mode)
{
    LogMessage(0, QStringLiteral("%1 Up").arg(QLatin1String(StepName(mode))));
    LongPressTimer->stop();
    IncrementTimer->stop();
    // The release applies whatever step m_press.Release reports; ApplyStep does nothing for 0. The
    // sliders are synced afterwards because stepping moves only the point.
    ApplyStep(m_press.Release());
    SetTrackBar();
}

void KeyPointEditor::LongPressTimerTimer()
{
    // The first timer polls until the schedule reports a long press and then hands over to the
    // repeat timer at the schedule's period.
    if (m_press.LongPressTick()) {
        LongPressTimer->stop();
        IncrementTimer->start(m_press.RepeatPeriod());
    }
}

void KeyPointEditor::IncrementTimerTimer()
{
    const int mode = m_press.RepeatTick();
    // When the schedule switches the repeat off, this tick's mode is not applied.
    if (!m_press.RepeatTimerOn()) {
        IncrementTimer->stop();
        return;
    }
    // The period is read again on each tick so the schedule can change the repeat rate while the
    // button is held.
    IncrementTimer->setInterval(m_press.RepeatPeriod());
    ApplyStep(mode);
}

void KeyPointEditor::ApplyStep(int mode)
{
    if (mode == 0 || m_points.empty()) return;
    // StepPoint refuses steps that would cross a neighbour or the Y limits, and then nothing is
    // repainted.
    if (StepPoint(m_points, m_selected, mode, Limits())) Chart1->update();
}

void KeyPointEditor::XTrackBarChange(int position)
{
    if (m_syncingBars || m_points.empty()) return;
    LogMessage(0, QStringLiteral("XTrackBarChange X: %1").arg(position));
    // Position 375 becomes X = 37.5.
    m_points[static_cast<size_t>(m_selected)].x = position / 10.0;
    Chart1->update();
}

void KeyPointEditor::YTrackBarChange(int position)
{
    if (m_syncingBars || m_points.empty()) return;
    LogMessage(0, QStringLiteral("YTrackBarChange Y: %1").arg(position));
    // Inverse of SetTrackBar: on 0..1000, position 750 gives (1000 + 0 - 750) / 10 = 25.0.
    m_points[static_cast<size_t>(m_selected)].y = (YTrackBar->maximum() + YTrackBar->minimum() - position) / 10.0;
    Chart1->update();
}
