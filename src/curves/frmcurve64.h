#pragma once
// Key-point chart editor of a 64-entry drive-frequency curve: X in percent,
// Y in 0.5 kHz units shown in kHz, a list of flat presets, a 64-entry table
// on OK.

#include "curves/keypointeditor.h"

#include <QString>

#include <vector>

class TfrmCurve64 : public KeyPointEditor {
    Q_OBJECT
public:
    explicit TfrmCurve64(QWidget* owner);

    int m_axisMin = 0;
    int m_axisMax = 80;
    QString m_itemName;
    std::vector<int> m_table = std::vector<int>(64, 0);

    void FormShow() override;
    void InitYTrackBarRange() override;
    void ComboBox1Change(int index);
    void BuildTable64(int count, int lastIndex, int yFull);

    QComboBox* ComboBox1;

protected:
    KeyPoints ResetPoints() const override;
};
