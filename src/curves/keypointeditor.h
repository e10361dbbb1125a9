#pragma once
// What the two key-point chart editors share: the window layout, point
// selection, dragging, the step buttons with long press and repeat, the two
// track bars and the point buttons. TfrmCurve256 and TfrmCurve64 add their
// axes, marks, reset and table.

#include "curves/keypointchart.h"
#include "curves/keypoints.h"
#include "curves/longpress.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class QSlider;
class QTimer;

// Picture of a point button ("left1.png" ... "addpoint2.png"): the file of
// that name in the current folder or beside the program when there is one,
// else the program's own drawing; null for a name it cannot draw.
QPixmap ButtonPicture(const QString& fileName);

class KeyPointEditor : public QDialog {
    Q_OBJECT
public:
    explicit KeyPointEditor(QWidget* owner);
    ~KeyPointEditor() override;

    // ---- what the dispatcher sets and reads --------------------------------
    int m_xMin = 0;
    int m_xMax = 100;
    int m_yMin = 0;
    int m_yMax = 100;
    int m_selected = 0;
    bool m_dragging = false;
    bool m_syncingBars = false;

    void AddPoint(double x, double y);
    const KeyPoints& Points() const { return m_points; }

    // ---- methods of the editor -----------------------------------------------
    void ColourPoints();
    void InitButton();
    void InitXTrackBarRange();
    virtual void InitYTrackBarRange();
    void SetTrackBar();
    bool HitTestPoint(int x, int y, int radius);

    // ---- handlers --------------------------------------------------------------
    virtual void FormShow();
    void Chart1MouseDown(Qt::MouseButton button, QPoint pos);
    void Chart1MouseMove(QPoint pos);
    void Chart1MouseUp(Qt::MouseButton button, QPoint pos);
    void BtnResetClick();
    void BtnPrevClick();
    void BtnNextClick();
    void BtnDelPointClick();
    void BtnAddPointClick();
    void StepButtonDown(int mode);
    void StepButtonUp(int mode);
    void LongPressTimerTimer();
    void IncrementTimerTimer();
    void XTrackBarChange(int position);
    void YTrackBarChange(int position);

    // ---- controls (object names as the editors' layout has them) ---------------
    KeyPointChart* Chart1;
    QPushButton* BtnXAdd;
    QPushButton* BtnXMinus;
    QPushButton* BtnYAdd;
    QPushButton* BtnYMinus;
    QPushButton* BtnPrev;
    QPushButton* BtnNext;
    QPushButton* BtnDelPoint;
    QPushButton* BtnAddPoint;
    QSlider* XTrackBar;
    QSlider* YTrackBar;
    QPushButton* BtnReset;
    QPushButton* BtnCancel;
    QPushButton* BtnOK;
    QTimer* LongPressTimer;
    QTimer* IncrementTimer;

    // Step-button state (m_pressMode, m_longPress, m_pressElapsed).
    LongPressSchedule m_press;

protected:
    void showEvent(QShowEvent* event) override;
    // The points of a reset.
    virtual KeyPoints ResetPoints() const = 0;
    ChartLimits Limits() const { return {m_xMin, m_xMax, m_yMin, m_yMax}; }
    void ReplacePoints(const KeyPoints& points);
    // After the selection or the points changed.
    void Resync();
    void ApplyStep(int mode);

    KeyPoints m_points;

private:
    void SetPicture(QPushButton* button, const QString& file, const QString& fallback);
};
