#pragma once
// The plot-grid editors: TfrmGraph (a 256-point curve or a 64-point rpm
// table, never falling, with a lock index) and TfrmGraph2 (a 64-point
// frequency curve that may fall, with presets). The table rules live in
// plotgridrules; these windows move the mouse and the buttons into them.

#include "curves/plotgridrules.h"

#include <QDialog>

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QPainter;
class QPushButton;
class QWidget;
class TPlotGrid;

class TPlotGridForm : public QDialog, public PlotGrid {
    Q_OBJECT
public:
    QGroupBox* GroupBox1;
    QWidget* Panel2;
    TPlotGrid* PlotGrid1;
    QPushButton* btnInit;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;

    // The point tip (Label65 or PointTips).
    QLabel* Tip() const { return m_tip; }
    // Grid pixels of a table index and value, for whoever drives the mouse.
    QPoint GridPoint(int index, int value) const;

protected:
    TPlotGridForm(QWidget* owner, const QString& name, int marks, int frequency);
    void PlaceTip(double x, double y);
    void PaintTable(QPainter& p, bool lockColours) const;

    virtual void PlotGrid1MouseDown(Qt::MouseButton button, QPointF pos) = 0;
    virtual void PlotGrid1MouseMove(QPointF pos) = 0;
    virtual void PlotGrid1Paint(QPainter& p) = 0;
    virtual void btnInitClick() = 0;
    void PlotGrid1MouseUp();
    void PlotGrid1MouseEnter();
    void PlotGrid1MouseLeave();

    QLabel* m_tip = nullptr;
};

class TfrmGraph : public TPlotGridForm {
    Q_OBJECT
public:
    explicit TfrmGraph(QWidget* owner);
    std::array<QLabel*, 10> xLabel{};   // [1..9]
    std::array<QLabel*, 10> yLabel{};   // [1..9]
    QLabel* Label65;

protected:
    void PlotGrid1MouseDown(Qt::MouseButton button, QPointF pos) override;
    void PlotGrid1MouseMove(QPointF pos) override;
    void PlotGrid1Paint(QPainter& p) override;
    void btnInitClick() override;
};

class TfrmGraph2 : public TPlotGridForm {
    Q_OBJECT
public:
    explicit TfrmGraph2(QWidget* owner);
    std::array<QLabel*, 6> xLabel{};   // [1..5]
    std::array<QLabel*, 6> yLabel{};   // [1..5]
    QLabel* PointTips;
    QComboBox* scbSelect;

protected:
    void showEvent(QShowEvent* event) override;
    void PlotGrid1MouseDown(Qt::MouseButton button, QPointF pos) override;
    void PlotGrid1MouseMove(QPointF pos) override;
    void PlotGrid1Paint(QPainter& p) override;
    void btnInitClick() override;
    void FormShow();
    void scbSelectChange(int index);
};
