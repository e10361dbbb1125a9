#pragma once
// TfrmAdjust: one vertical bar per table entry in a horizontally scrolling
// row. The table rules (never below the left neighbour, raising the bars to
// the right, linear fill between two changes) live in trackbarrules.

#include "curves/trackbarrules.h"

#include <QDialog>
#include <QSlider>

#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;

// A table bar: a vertical slider with its entry's index as Tag. Values given
// by the program or by the user's move go through the table rules.
class TAdjustBar : public QSlider {
    Q_OBJECT
public:
    TAdjustBar(int index, QWidget* parent);
    int Index() const { return m_index; }
    // Shows the value without reporting a change.
    void ShowValue(int value);

private:
    int m_index;
};

class TfrmAdjust : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAdjust(QWidget* owner);

    QScrollArea* HorzListBox1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label65;
    QCheckBox* CheckBox1;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    int m_barCount = 0;

    void BuildTrackBars(int count, int minimum, int maximum);
    // Gives bar i a value as a user's move would (the rules run when it changes).
    void SetBarValue(int bar, double value);
    // The step of every bar (after loading).
    void SetBarStep(int step);
    int BarValue(int bar) const { return m_table.Value(bar); }
    TAdjustBar* Bar(int bar) const;
    int LastBar() const { return m_table.LastBar(); }

    void TrackBarChanged(TAdjustBar* bar);
    void CheckBox1Click();

private:
    // Bars, hints and value labels from the table.
    void ShowTable();

    TrackBarTable m_table;
    std::vector<TAdjustBar*> m_bars;
    std::vector<QLabel*> m_valueLabels;
    QWidget* m_row = nullptr;
};
