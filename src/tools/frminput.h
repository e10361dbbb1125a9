#pragma once
// The race setup sheet shown before a car controller's settings report: the
// user fills it in, and on OK its upper panel becomes the report's header
// picture. Only the radio choices and the two list choices are kept (in
// lang.ini); the typed texts reach the picture alone.

#include <QByteArray>
#include <QDialog>
#include <QSize>
#include <QString>

#include <array>
#include <initializer_list>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QResizeEvent;
class QShowEvent;
class TfrmInterface;

// A caption beside its entry field (a text box or a memo).
class TLabeledBox : public QWidget {
    Q_OBJECT
public:
    TLabeledBox(QWidget* field, int captionWidth, QWidget* parent);
    QLabel* caption() const { return m_caption; }
    QWidget* field() const { return m_field; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    QLabel* m_caption;
    QWidget* m_field;
};

class TfrmInput : public QDialog {
    Q_OBJECT
public:
    // Sets every text and choice from the owner's lang.ini; the driver box
    // starts with the report file's base name.
    TfrmInput(TfrmInterface* owner, const QString& pdfFileName);

    // JPEG (quality 100) of Panel1, taken when OK was pressed; empty otherwise.
    QByteArray headerJpeg() const { return m_headerJpeg; }
    QSize panelSize() const;

    void btnOkClick();
    // Change handler of eEcs and eRotor: the free-text entry ("Other") makes
    // the box editable, every other entry read-only.
    void ComboTextBoxChange(QComboBox* sender);
    void SnapshotPanel();

    // Index of the checked button of a group (buttons in order), -1 when none.
    static int CheckedIndex(std::initializer_list<const QRadioButton*> group);

    QWidget* Panel1;
    QLabel* Image1;
    TLabeledBox* eEvent; TLabeledBox* eDriver; TLabeledBox* eDate; TLabeledBox* eNation;
    TLabeledBox* eEndbell; TLabeledBox* eFinal; TLabeledBox* eNote;
    QLineEdit* eChassis; QLineEdit* eTyres; QLineEdit* eMotor; QLineEdit* eBattery; QLineEdit* eVersion;
    QLabel* lChassis; QLabel* lTyres; QLabel* lTrack; QLabel* lTraction; QLabel* lSurface; QLabel* lType;
    QLabel* lMotor; QLabel* lRotor; QLabel* lBattery; QLabel* lEcs;
    std::array<QRadioButton*, 12> RadioButton{};   // [1..11]
    QComboBox* eEcs; QComboBox* eRotor;
    QPushButton* btnOk; QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void ApplyTexts(TfrmInterface* owner, const QString& pdfFileName);

    QByteArray m_headerJpeg;
};

struct SetupSheetResult {
    bool accepted = false;
    QByteArray headerJpeg;
    QSize panelSize;
};
