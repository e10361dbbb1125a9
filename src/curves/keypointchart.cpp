/*
 * Draws a key-point curve on white: a bold title, grid lines and labels for two linear axes, the
 * curve as a polyline through the points it holds by pointer, one dot per point with the selected
 * one in its own colour, and a callout box with each point's text. PixelOf and ValueAt convert
 * between values and pixels inside PlotRect, which is the widget less fixed margins, with Y
 * growing upward. Axis labels and callout texts come from replaceable functions that default to
 * percent text. Mouse presses, moves and releases are only re-sent as signals with the integer
 * pixel position, so all editing happens in whoever listens.
 */
#include "keypointchart.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Room for the title, the axis labels and the axis titles around the plot.
constexpr int MarginLeft = 70;
constexpr int MarginRight = 24;
constexpr int MarginTop = 36;
constexpr int MarginBottom = 56;
// Dot radius in pixels; the curve's clip rectangle also grows by this much so that dots on the
// plot border are drawn whole.
constexpr double DotRadius = 4.5;

const QColor LineColour(220, 0, 0);
const QColor PointColour(0, 0, 230);
const QColor SelectedColour(230, 0, 0);

} // namespace

KeyPointChart::KeyPointChart(QWidget* parent) : QWidget(parent)
{
    // With tracking on, MouseMove is emitted on every move over the widget, not only while a
    // button is held.
    setMouseTracking(true);
    setAutoFillBackground(false);
    // Default axis label: the value with up to 6 significant digits plus a percent sign; the
    // leftAxis flag is ignored.
    m_labelText = [](bool, double v) { return QString::number(v, 'g', 6) + QLatin1Char('%'); };
    m_markText = [](const KeyPoint& p) { return PercentMarkText(p); };
}

void KeyPointChart::SetTitle(const QString& title)
{
    m_title = title;
    // Schedules a repaint so that the new title is shown.
    update();
}

QRectF KeyPointChart::PlotRect() const
{
    // On a small widget the width or height can come out zero or negative; ValueAt divides by the
    // plot size only when it is positive.
    return QRectF(MarginLeft, MarginTop, width() - MarginLeft - MarginRight, height() - MarginTop - MarginBottom);
}

QPointF KeyPointChart::PixelOf(const KeyPoint& p) const
{
    const QRectF r = PlotRect();
    const double xs = m_bottom.max - m_bottom.min;
    const double ys = m_left.max - m_left.min;
    // Linear map from the axis range onto the plot: for example x = 25 on a 0..100 axis with a
    // 400-pixel plot lands 100 pixels right of the left edge. An axis whose max does not exceed
    // its min puts every point on the left edge (the bottom edge for Y).
    const double px = r.left() + (xs > 0 ? (p.x - m_bottom.min) / xs : 0) * r.width();
    // Subtracted from the bottom because pixel rows grow downward while values grow upward.
    const double py = r.bottom() - (ys > 0 ? (p.y - m_left.min) / ys : 0) * r.height();
    return {px, py};
}

KeyPoint KeyPointChart::ValueAt(const QPointF& pixel) const
{
    const QRectF r = PlotRect();
    KeyPoint v;
    // Inverse of PixelOf. Pixels outside the plot give values outside the axis range, since
    // nothing is clamped.
    v.x = m_bottom.min + (r.width() > 0 ? (pixel.x() - r.left()) / r.width() : 0) * (m_bottom.max - m_bottom.min);
    v.y = m_left.min + (r.height() > 0 ? (r.bottom() - pixel.y()) / r.height() : 0) * (m_left.max - m_left.min);
    return v;
}

void KeyPointChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(rect(), Qt::white);
    const QRectF plot = PlotRect();
    const QFontMetrics fm(font());

    // Title.
    QFont titleFont = font();
    titleFont.setBold(true);
    p.setFont(titleFont);
    p.setPen(Qt::black);
    p.drawText(QRectF(0, 4, width(), MarginTop - 8), Qt::AlignCenter, m_title);
    p.setFont(font());

    // Grid and labels.
    p.setPen(QPen(QColor(225, 225, 225), 1));
    const auto steps = [](const Axis& a) {
        // Number of whole increments from min to max. The small epsilon makes 0..100 by 10 count
        // 10 even if the division lands just below 10. A non-positive increment gives 0, which
        // leaves only the line at min.
        return a.increment > 0 ? static_cast<int>(std::floor((a.max - a.min) / a.increment + 1e-9)) : 0;
    };
    for (int i = 0; i <= steps(m_bottom); ++i) {
        const double v = m_bottom.min + i * m_bottom.increment;
        // Only the x of this pixel is used, so the y passed is irrelevant.
        const double x = PixelOf({v, m_left.min}).x();
        // The grey pen is set again on each pass because the label below switches the pen to
        // black.
        p.setPen(QPen(QColor(225, 225, 225), 1));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        p.setPen(Qt::black);
        const QString t = m_labelText(false, v);
        p.drawText(QRectF(x - 40, plot.bottom() + 4, 80, fm.height()), Qt::AlignHCenter | Qt::AlignTop, t);
    }
    for (int i = 0; i <= steps(m_left); ++i) {
        const double v = m_left.min + i * m_left.increment;
        const double y = PixelOf({m_bottom.min, v}).y();
        p.setPen(QPen(QColor(225, 225, 225), 1));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(Qt::black);
        const QString t = m_labelText(true, v);
        // Right-aligned in a 46-pixel box that ends 6 pixels left of the plot, vertically centred
        // on the grid line.
        p.drawText(QRectF(plot.left() - 52, y - fm.height() / 2.0, 46, fm.height()), Qt::AlignRight | Qt::AlignVCenter, t);
    }
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(plot);

    // Axis titles.
    p.drawText(QRectF(plot.left(), plot.bottom() + 6 + fm.height(), plot.width(), fm.height() + 4),
               Qt::AlignHCenter | Qt::AlignTop, m_bottom.title);
    p.save();
    // Turned -90 degrees about a point 14 pixels from the left edge, so the left axis title reads
    // bottom to top, centred on the plot.
    p.translate(14, plot.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-plot.height() / 2, -fm.height() / 2.0, plot.height(), fm.height() + 2), Qt::AlignCenter,
               m_left.title);
    p.restore();

    // The frame, grid and titles are drawn even without points; the curve, dots and marks need at
    // least one point.
    if (!m_points || m_points->empty()) return;

    // The curve, clipped to the plot.
    p.save();
    // Points outside the axis ranges are cut off at the plot border (plus the dot radius).
    p.setClipRect(plot.adjusted(-DotRadius, -DotRadius, DotRadius, DotRadius));
    QPainterPath path;
    for (size_t i = 0; i < m_points->size(); ++i) {
        const QPointF at = PixelOf((*m_points)[i]);
        if (i == 0) path.moveTo(at);
        else path.lineTo(at);
    }
    p.setPen(QPen(LineColour, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    // Dots are drawn after the path so that they cover the line.
    for (size_t i = 0; i < m_points->size(); ++i) {
        // A selected index that matches no point, such as -1, leaves every dot in the normal
        // colour.
        const QColor c = static_cast<int>(i) == m_selected ? SelectedColour : PointColour;
        p.setPen(QPen(c, 1));
        p.setBrush(c);
        p.drawEllipse(PixelOf((*m_points)[i]), DotRadius, DotRadius);
    }
    p.restore();

    // Marks: a callout box beside each point, kept inside the widget.
    for (size_t i = 0; i < m_points->size(); ++i) {
        // Marks come after the clip is restored, so they may extend beyond the plot into the
        // margins.
        const QPointF at = PixelOf((*m_points)[i]);
        const QString t = m_markText((*m_points)[i]);
        const QSizeF sz(fm.horizontalAdvance(t) + 6, fm.height() + 2);
        // The box starts 8 pixels right of and above the point; for example a point at (600, 30)
        // on a 660-wide widget moves its box to the left of the point by the next line and below
        // the point by the one after.
        QPointF box(at.x() + 8, at.y() - sz.height() - 8);
        if (box.x() + sz.width() > width() - 2) box.setX(at.x() - sz.width() - 8);
        if (box.y() < MarginTop) box.setY(at.y() + 8);
        const QRectF r(box, sz);
        p.setPen(QPen(QColor(120, 120, 120), 1));
        // A grey leader joins the point to the box corner on the side facing it.
        p.drawLine(at, r.center().x() < at.x() ? r.topRight() : r.topLeft());
        p.setBrush(QColor(255, 255, 225));
        p.drawRect(r);
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignCenter, t);
    }
}

void KeyPointChart::mousePressEvent(QMouseEvent* event)
{
    // position() is fractional; toPoint rounds it to whole pixels.
    emit MouseDown(event->button(), event->position().toPoint());
}

void KeyPointChart::mouseMoveEvent(QMouseEvent* event)
{
    emit MouseMove(event->position().toPoint());
}

void KeyPointChart::mouseReleaseEvent(QMouseEvent* event)
{
    emit MouseUp(event->button(), event->position().toPoint());
}
