#pragma once
// A plot grid drawn with QPainter: a light grid of marks, and whatever its
// owner paints over it. Mouse actions are passed on with positions in grid
// pixels. The curve editors and the data recorder draw on it.

#include <QWidget>

class QPainter;

class TPlotGrid : public QWidget {
    Q_OBJECT
public:
    explicit TPlotGrid(QWidget* parent = nullptr);
    // marks: grid divisions across each axis; frequency: one line of
    // `frequency` is drawn stronger.
    void SetMarks(int marks, int frequency);
    int Marks() const { return m_marks; }

signals:
    void mouseDown(Qt::MouseButton button, QPointF pos);
    void mouseMove(QPointF pos);
    void mouseUp(Qt::MouseButton button, QPointF pos);
    void mouseEnter();
    void mouseLeave();
    // The owner's drawing, over the grid; the painter is saved and restored around it.
    void paint(QPainter& painter, const QRect& clip);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int m_marks = 8;
    int m_frequency = 8;
};
