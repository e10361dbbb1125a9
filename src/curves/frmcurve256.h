#pragma once
// Key-point chart editor of a 256-entry throttle or brake curve: X and Y in
// percent, at most ten points, a 256-entry table on OK.

#include "curves/keypointeditor.h"

#include <array>

class TfrmCurve256 : public KeyPointEditor {
    Q_OBJECT
public:
    explicit TfrmCurve256(QWidget* owner);

    void BuildTable256();
    std::array<int, 256> m_table{};

protected:
    KeyPoints ResetPoints() const override;
};
