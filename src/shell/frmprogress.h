#pragma once
// The borderless progress window of a device operation.

#include <QDialog>

class QFrame;
class QGroupBox;
class QLabel;
class QProgressBar;

class TfrmProgress : public QDialog {
    Q_OBJECT
public:
    explicit TfrmProgress(QWidget* owner);
    QFrame* Panel1;
    QLabel* Label1;
    QProgressBar* ProgressBar1;
    QGroupBox* GroupBox1;

    void SetText(const QString& text);
    // Adds an amount while the sum does not pass the maximum.
    void Advance(int amount);
    // Sets the position when it does not pass the maximum.
    void SetPosition(int value);
    // Centres the window over its owner.
    void PlaceOverOwner();
};
