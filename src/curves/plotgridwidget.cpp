/*
 * Fills the widget white, draws a grid of m_marks divisions on each axis with every m_frequency-th
 * line stronger, then emits paint so the owner draws on top. Mouse and hover events are passed on
 * as signals carrying widget coordinates.
 */
#include "plotgridwidget.h"

#include <QMouseEvent>
#include <QPainter>

TPlotGrid::TPlotGrid(QWidget* parent) : QWidget(parent)
{
    // Without tracking, move events (and the mouseMove signal) would arrive only while a button is
    // held.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPlotGrid::SetMarks(int marks, int frequency)
{
    // Both are at least 1 because paintEvent divides by m_marks and takes modulo m_frequency.
    m_marks = marks > 0 ? marks : 1;
    m_frequency = frequency > 0 ? frequency : 1;
    update();
}

void TPlotGrid::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setClipRect(event->rect());
    p.fillRect(rect(), Qt::white);
    const QColor light(0xE4, 0xE8, 0xEE);
    const QColor strong(0xC4, 0xCC, 0xD6);
    for (int m = 0; m <= m_marks; ++m) {
        p.setPen(QPen(m % m_frequency == 0 ? strong : light, 1));
        // With width 545 and 8 marks, x = 68·m, so the last line lands on pixel 544, inside the
        // widget.
        const int x = m * (width() - 1) / m_marks;
        const int y = m * (height() - 1) / m_marks;
        p.drawLine(x, 0, x, height());
        p.drawLine(0, y, width(), y);
    }
    p.save();
    emit paint(p, event->rect());
    p.restore();
}

void TPlotGrid::mousePressEvent(QMouseEvent* event) { emit mouseDown(event->button(), event->position()); }
void TPlotGrid::mouseMoveEvent(QMouseEvent* event) { emit mouseMove(event->position()); }
void TPlotGrid::mouseReleaseEvent(QMouseEvent* event) { emit mouseUp(event->button(), event->position()); }
void TPlotGrid::enterEvent(QEnterEvent*) { emit mouseEnter(); }
void TPlotGrid::leaveEvent(QEvent*) { emit mouseLeave(); }
