#pragma once
// The chart of the key-point curve editors: two fixed linear axes, the curve
// as a red polyline through its key points, each point a dot with a mark
// beside it, the selected one red. Mouse presses, moves and releases go to
// the editor as signals with the pixel position; the editor converts them
// with ValueAt.

#include "curves/keypoints.h"

#include <QPointF>
#include <QString>
#include <QWidget>

#include <functional>

class KeyPointChart : public QWidget {
    Q_OBJECT
public:
    explicit KeyPointChart(QWidget* parent = nullptr);

    struct Axis {
        double min = 0;
        double max = 100;
        double increment = 10;
        QString title;
    };
    void SetTitle(const QString& title);
    QString Title() const { return m_title; }
    Axis& BottomAxis() { return m_bottom; }
    Axis& LeftAxis() { return m_left; }
    const Axis& BottomAxis() const { return m_bottom; }
    const Axis& LeftAxis() const { return m_left; }
    // Text of an axis label and of a point's mark.
    void SetLabelText(std::function<QString(bool leftAxis, double value)> f) { m_labelText = std::move(f); }
    void SetMarkText(std::function<QString(const KeyPoint&)> f) { m_markText = std::move(f); }

    // The points drawn (the editor owns them) and the selected index.
    void SetPoints(const KeyPoints* points) { m_points = points; }
    void SetSelected(int index) { m_selected = index; }

    // Pixel position of a value and value at a pixel.
    QPointF PixelOf(const KeyPoint& p) const;
    KeyPoint ValueAt(const QPointF& pixel) const;
    QRectF PlotRect() const;

signals:
    void MouseDown(Qt::MouseButton button, QPoint pos);
    void MouseMove(QPoint pos);
    void MouseUp(Qt::MouseButton button, QPoint pos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_title;
    Axis m_bottom;
    Axis m_left;
    std::function<QString(bool, double)> m_labelText;
    std::function<QString(const KeyPoint&)> m_markText;
    const KeyPoints* m_points = nullptr;
    int m_selected = 0;
};
