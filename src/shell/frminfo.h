#pragma once
// The information box: one message and an OK button, shown modally.

#include <QDialog>

class QLabel;
class QPushButton;

class TfrmInfo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInfo(QWidget* owner);
    QLabel* Label1;
    QPushButton* btnOk;

    void btnOkClick();
};
