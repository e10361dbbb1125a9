// The head-speed calculator page and the rotor speed and gearing page. The
// rules live in headspeed.cpp and rotorspeed.cpp; these handlers only move
// values between the controls and those functions.

#include "shell/mainwindow.h"

#include "shell/utils.h"
#include "shell/widgets.h"
#include "tools/headspeed.h"
#include "tools/rotorspeed.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

namespace {

QLabel* PlaceLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, int w)
{
    QLabel* l = Make<QLabel>(parent, name, x, y, w, 20);
    l->setText(text);
    return l;
}

// Red text through the palette: a style sheet per label costs more than the label.
void MakeRed(QLabel* label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0xFF, 0x00, 0x00));
    label->setPalette(palette);
}

// A number box reports its value once typing ends (Enter or leaving it),
// as the change handlers select part of its text.
template <class Box>
void SetupNumberBox(Box* box, double minimum, double maximum, double value)
{
    box->setKeyboardTracking(false);
    // The range is set before the value so that a start above the default maximum survives; nbZC's
    // 110 would otherwise be clamped to 99.
    box->setRange(minimum, maximum);
    box->setValue(value);
}

// The changed box shows the first characters of its text selected.
void SelectFirst(QAbstractSpinBox* box, int characters)
{
    // A spin box keeps its text in an internal line edit, found as a child; nothing is selected if
    // there is none.
    if (auto* edit = box->findChild<QLineEdit*>()) edit->setSelection(0, characters);
}

// Keys and leaving the box reach the calculator's handlers first.
class CalcBoxFilter : public QObject {
public:
    // Parented to the box, so the filter is deleted together with it.
    CalcBoxFilter(TfrmInterface* window, QWidget* box) : QObject(box), m_window(window), m_box(box) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // While the window is destroyed its boxes still lose the focus: by
        // then it is a plain widget, and the calculator must stay out.
        auto* window = qobject_cast<TfrmInterface*>(m_window);
        if (!window) return false;
        // Returning the handler's result lets it consume the key, so the read-only box does not
        // handle the key itself.
        if (event->type() == QEvent::KeyPress) return window->calcTextBoxKeyDown(m_box, static_cast<QKeyEvent*>(event));
        // Focus loss is never consumed, so the box still receives it.
        if (event->type() == QEvent::FocusOut) window->calcChange(m_box);
        return false;
    }

private:
    QObject* m_window;
    QWidget* m_box;
};

// Text of a calculator box of any kind.
QString BoxText(QWidget* box)
{
    // Widgets of any other type read as an empty text.
    if (auto* e = qobject_cast<QLineEdit*>(box)) return e->text();
    if (auto* c = qobject_cast<QComboBox*>(box)) return c->currentText();
    if (auto* t = qobject_cast<TCompoundBox*>(box)) return t->value()->text();
    return QString();
}

void SetBoxText(QWidget* box, const QString& text)
{
    // Lists take the text into their edit field; other widget types are left as they are.
    if (auto* e = qobject_cast<QLineEdit*>(box))
        e->setText(text);
    else if (auto* c = qobject_cast<QComboBox*>(box))
        c->setEditText(text);
    else if (auto* t = qobject_cast<TCompoundBox*>(box))
        t->value()->setText(text);
}

} // namespace

// ---- head-speed calculator ----------------------------------------------------------------

void TfrmInterface::WireCalculator()
{
    // Boxes 1 to 6 are line edits and 7 to 9 battery lists. Each gets a filter so that its keys
    // and focus loss reach calcTextBoxKeyDown and calcChange.
    for (size_t n = 1; n <= 9; ++n) {
        QWidget* box = calcTextBox[n];
        box->installEventFilter(new CalcBoxFilter(this, box));
        if (auto* edit = qobject_cast<QLineEdit*>(box)) {
            // Read-only, so every change comes from calcTextBoxKeyDown writing the text, which
            // raises textChanged and so calcChange.
            edit->setReadOnly(true);
            connect(edit, &QLineEdit::textChanged, this, [this, box] { calcChange(box); });
        } else if (auto* combo = qobject_cast<QComboBox*>(box)) {
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            // This order must match BatteryEntryText and BatteryOtherEntry: index 4 is Other.
            combo->addItems({QStringLiteral("LiPo 3.7V"), QStringLiteral("LiFe(A123) 3.3V"), QStringLiteral("NiMh 1.2V"),
                             QStringLiteral("NiCd 1.2V"), QStringLiteral("Other")});
            // The list is editable only so it can show a free text. Its edit stays read-only, and
            // NoInsert keeps typed text out of the list.
            combo->lineEdit()->setReadOnly(true);
            // Keys reach the list's own edit field while it has focus, so that field gets a filter
            // too, reporting the list as the box.
            combo->lineEdit()->installEventFilter(new CalcBoxFilter(this, box));
            // activated fires only on the user's choice, not when the code sets the text.
            connect(combo, &QComboBox::activated, this, [this, box] { calcTextBoxChange(box); });
        }
    }
    // Boxes 13 to 15 show reachable head speeds and only take results.
    for (size_t n = 13; n <= 15; ++n) calcTextBox[n]->setEnabled(false);
    // Boxes 18 and 19 (motor and electrical speed) are hidden but still written by
    // CalculateHeadSpeed.
    calcTextBox[18]->hide();
    calcTextBox[19]->hide();
}

void TfrmInterface::CalculateHeadSpeed()
{
    // The field order follows HeadSpeedInputs: boxes 1 to 6 are head, main gear, pinion, poles, KV
    // and cells, and 7 to 9 are the battery texts.
    HeadSpeedInputs in{BoxText(calcTextBox[1]), BoxText(calcTextBox[2]), BoxText(calcTextBox[3]),
                       BoxText(calcTextBox[4]), BoxText(calcTextBox[5]), BoxText(calcTextBox[6]),
                       {BoxText(calcTextBox[7]), BoxText(calcTextBox[8]), BoxText(calcTextBox[9])}};
    const HeadSpeedResult r = CalculateHeadSpeedTexts(in);
    // If any number box is empty, no result box changes.
    if (!r.computed) return;
    const auto put = [this](size_t n, const std::optional<QString>& text) {
        // Only results that hold a value are written; the other boxes keep their last text.
        if (text) SetBoxText(calcTextBox[n], *text);
    };
    put(18, r.motor);
    put(19, r.erpm);
    put(16, r.range);
    put(17, r.throttle);
    for (size_t k = 0; k < 3; ++k) {
        const HeadSpeedColumn& c = r.columns[k];
        // Written before the pack check, so an Other column shows 0V even when the rest of the
        // column is skipped.
        put(7 + k, c.battery);
        // A column that was not computed keeps its old pack, speed and colour.
        if (!c.pack) continue;
        put(10 + k, c.pack);
        put(13 + k, c.head);
        QWidget* head = calcTextBox[13 + k];
        const QString colour = c.red ? QStringLiteral("#FFFF0000") : QStringLiteral("#FF000000");
        head->setProperty("FontColor", colour);
        // The style sheet takes the colour without its alpha. "#FFFF0000".mid(3) is "FF0000",
        // giving "color: #FF0000;", and the black colour gives "#000000".
        head->setStyleSheet(QStringLiteral("color: #%1;").arg(colour.mid(3)));
        head->update();
    }
}

bool TfrmInterface::calcTextBoxKeyDown(QWidget* sender, QKeyEvent* key)
{
    const int k = key->key();
    // Tab keys are never taken, so focus can leave the box.
    if (k == Qt::Key_Tab || k == Qt::Key_Backtab) return false;
    size_t n = 1;
    while (n <= 9 && calcTextBox[n] != sender) ++n;
    // A sender outside boxes 1 to 9 keeps its normal key handling.
    if (n > 9) return false;

    CalcKey typed;
    // Digits are recognised by key code, so both the main row and the keypad count.
    if (k >= Qt::Key_0 && k <= Qt::Key_9) typed.digit = QChar(u'0' + (k - Qt::Key_0));
    typed.backspace = k == Qt::Key_Backspace;
    typed.typed = key->text().isEmpty() ? QChar() : key->text().at(0);

    if (n <= 6) {
        auto* edit = qobject_cast<QLineEdit*>(sender);
        if (!edit) return false;
        // With no selection, selectionStart is −1 and the caret stands in for it.
        const CalcBoxState before{edit->text(), edit->selectionStart() < 0 ? edit->cursorPosition() : edit->selectionStart(),
                                  static_cast<int>(edit->selectedText().size()), edit->cursorPosition()};
        const CalcBoxState after = IntegerBoxKey(before, typed);
        // setText moves the caret to the end and raises textChanged, which runs calcChange, so the
        // caret is placed afterwards.
        edit->setText(after.text);
        edit->setCursorPosition(after.caret);
        // Every key other than Tab is consumed here, including those that IntegerBoxKey treats as
        // neither a digit nor Backspace.
        return true;
    }
    // The battery lists type a voltage only on "Other", and only digits, the
    // point and Backspace: every other key is the list's own (arrows choose
    // an entry, F4 or Alt+Down open the list).
    auto* combo = qobject_cast<QComboBox*>(sender);
    if (!combo || combo->currentIndex() != BatteryOtherEntry) return false;
    if (typed.digit.isNull() && !typed.backspace && typed.typed != u'.') return false;
    QLineEdit* edit = combo->lineEdit();
    const CalcBoxState before{edit->text(), edit->selectionStart() < 0 ? edit->cursorPosition() : edit->selectionStart(),
                              static_cast<int>(edit->selectedText().size()), edit->cursorPosition()};
    const CalcBoxState after = BatteryBoxKey(before, typed);
    combo->setEditText(after.text);
    edit->setCursorPosition(after.caret);
    // With Other selected, calcTextBoxChange keeps the typed text and recomputes. The list has no
    // textChanged connection that would run calcChange.
    calcTextBoxChange(sender);
    return true;
}

void TfrmInterface::calcChange(QWidget* sender)
{
    // Rewriting a box raises its change event again: that one is not handled.
    if (m_calcUpdating) return;
    // Set before SetBoxText and cleared only after CalculateHeadSpeed, so every write in between
    // is covered.
    m_calcUpdating = true;
    size_t n = 1;
    while (n <= 9 && calcTextBox[n] != sender) ++n;
    // Boxes 1 to 6 are capped at 300000 and battery lists are reformatted to one decimal; any
    // other sender only triggers the recalculation.
    if (n <= 6)
        SetBoxText(sender, IntegerBoxLeave(BoxText(sender)));
    else if (n <= 9)
        SetBoxText(sender, BatteryBoxLeave(BoxText(sender)));
    CalculateHeadSpeed();
    m_calcUpdating = false;
}

void TfrmInterface::calcTextBoxChange(QWidget* sender)
{
    auto* combo = qobject_cast<QComboBox*>(sender);
    if (!combo) return;
    const QString cell = BatteryEntryText(combo->currentIndex());
    // A fixed entry replaces the list text with its voltage, such as "3.7V", which
    // CalculateHeadSpeedTexts reads after dropping the V. Other keeps the text, and a literal
    // "Other" comes back as "0V".
    if (!cell.isEmpty()) combo->setEditText(cell);
    CalculateHeadSpeed();
}

// ---- rotor speed and gearing ------------------------------------------------------------

void TfrmInterface::BuildRotorControls()
{
    QWidget* p = tabLayout[11];
    tbPercent = Make<QSlider>(p, QStringLiteral("tbPercent"), 470, 52, 30, 384);
    tbPercent->setOrientation(Qt::Vertical);
    // The bar covers 40 to 100 %, matching the labels at its ends; both steps are 1, so each key
    // moves it one percent.
    tbPercent->setRange(40, 100);
    tbPercent->setSingleStep(1);
    tbPercent->setPageStep(1);
    tbPercent->setValue(40);
    // The percent label and the right-hand label start level with the bar's 40 % position;
    // tbPercentChange moves them with the handle.
    lblPercent = PlaceLabel(p, QStringLiteral("lblPercent"), QStringLiteral("40%-->"), 400, RotorLabelY(40), 68);
    lblRightRPM = PlaceLabel(p, QStringLiteral("lblRightRPM"), QStringLiteral("<-- 0"), 505, RotorLabelY(40), 90);
    lblHighPercent = PlaceLabel(p, QStringLiteral("lblHighPercent"), QStringLiteral("100%"), 430, 30, 40);
    lblLowPercent = PlaceLabel(p, QStringLiteral("lblLowPercent"), QStringLiteral("40%"), 430, 452, 40);
    lblHighRPM = PlaceLabel(p, QStringLiteral("lblHighRPM"), QString(), 505, 30, 90);
    lblLowRPM = PlaceLabel(p, QStringLiteral("lblLowRPM"), QString(), 505, 452, 90);
    // The tip starts 20 pixels above the right label, where ShowThrottleTip also puts a
    // low-throttle tip.
    lblTips = PlaceLabel(p, QStringLiteral("lblTips"), QString(), 505, RotorLabelY(40) - 20, 110);
    MakeRed(lblTips);

    nbPoles = Make<QSpinBox>(p, QStringLiteral("nbPoles"), 230, 90, 80, 24);
    SetupNumberBox(nbPoles, 2, 50, 8);
    nbZC = Make<QSpinBox>(p, QStringLiteral("nbZC"), 230, 126, 80, 24);
    SetupNumberBox(nbZC, 1, 1000, 110);
    // nbZC and nbDJC start disabled while the single ratio box nbCB is in use; the radio handlers
    // switch between them.
    nbZC->setEnabled(false);
    nbCB = Make<QDoubleSpinBox>(gbSelect, QStringLiteral("nbCB"), 30, 54, 80, 22);
    SetupNumberBox(nbCB, 1, 100, 10);
    nbDJC = Make<QSpinBox>(gbSelect, QStringLiteral("nbDJC"), 300, 54, 80, 22);
    SetupNumberBox(nbDJC, 1, 1000, 10);
    nbDJC->setEnabled(false);
    rbCB->setGeometry(12, 26, 250, 24);
    rbDJC->setGeometry(280, 26, 250, 24);

    for (int i = 0; i < 3; ++i) {
        const size_t k = static_cast<size_t>(i);
        nbRPM[k] = Make<QSpinBox>(p, QStringLiteral("nbRPM%1").arg(i + 1), 130 + i * 84, 262, 78, 24);
        // The upper limit stays 300000 until UpdateRotorLimits sets it to the highest head speed.
        SetupNumberBox(nbRPM[k], 0, 300000, 0);
        lblRP[k] = PlaceLabel(p, QStringLiteral("lblRP%1").arg(i + 1), QStringLiteral("-->0%"), 130 + i * 84, 300, 78);
        lblRPTip[k] = PlaceLabel(p, QStringLiteral("lblRP%1Tip").arg(i + 1), QString(), 130 + i * 84, 324, 84);
        MakeRed(lblRPTip[k]);
        // i is captured by value, so each box updates its own column.
        connect(nbRPM[k], &QSpinBox::valueChanged, this, [this, i] {
            SelectFirst(nbRPM[static_cast<size_t>(i)], 6);
            rpmChange(i);
        });
    }
    for (QWidget* w : std::initializer_list<QWidget*>{tbPercent, nbPoles, nbZC, nbCB, nbDJC, nbRPM[0], nbRPM[1], nbRPM[2]})
        SetTag(w, 105);

    // Connected only after every value is set, so building the controls runs no handler.
    connect(tbPercent, &QSlider::valueChanged, this, &TfrmInterface::tbPercentChange);
    connect(nbPoles, &QSpinBox::valueChanged, this, &TfrmInterface::nbPolesChange);
    connect(nbCB, &QDoubleSpinBox::valueChanged, this, &TfrmInterface::nbCBChange);
    connect(nbDJC, &QSpinBox::valueChanged, this, &TfrmInterface::nbDJCChange);
    connect(nbZC, &QSpinBox::valueChanged, this, &TfrmInterface::nbZCChange);
    connect(rbDJC, &QRadioButton::toggled, this, &TfrmInterface::rbDJCChange);
    connect(rbCB, &QRadioButton::toggled, this, &TfrmInterface::rbCBChange);
}

namespace {

QString TipText(const TfrmInterface& w, ThrottleTip tip)
{
    // Returns LangText's result under ThHigh or ThLow, passing the English text as the second
    // argument; None gives an empty text.
    switch (tip) {
    case ThrottleTip::High: return w.LangText(QStringLiteral("ThHigh"), QStringLiteral("TH is too high"));
    case ThrottleTip::Low: return w.LangText(QStringLiteral("ThLow"), QStringLiteral("TH is too low"));
    case ThrottleTip::None: break;
    }
    return QString();
}

} // namespace

namespace {

// Steps 2 to 6 of every change on the page: ratio, poles, highest speed,
// the labels at the bar and the maxima of the required-speed boxes.
void UpdateRotorLimits(TfrmInterface& w, RpmForm form)
{
    // Two-gear mode divides nbZC by nbDJC, so 110 / 10 gives 11; otherwise nbCB is the ratio.
    // nbDJC's minimum of 1 keeps the divisor nonzero.
    w.m_gearRatio = w.rbDJC->isChecked() ? static_cast<float>(w.nbZC->value()) / static_cast<float>(w.nbDJC->value())
                                         : static_cast<float>(w.nbCB->value());
    w.m_motorPoles = w.nbPoles->value();
    // Kept on the window so that tbPercentChange and rpmChange can read them later.
    w.m_maxHeadRpm = MaxHeadRpm(w.m_maxKiloErpm, w.m_motorPoles, w.m_gearRatio);
    w.lblHighRPM->setText(QString::number(w.m_maxHeadRpm));
    // The low label shows 40 % of the highest speed, the bar's minimum; the right label shows the
    // slider's current share.
    w.lblLowRPM->setText(RotorRpmText(w.m_maxHeadRpm * 0.4, form));
    w.lblRightRPM->setText(QStringLiteral("<-- ") + RotorRpmText(w.m_maxHeadRpm * (w.tbPercent->value() / 100.0), form));
    // setMaximum also clamps a box's value, which may raise valueChanged and run rpmChange for it.
    // The floor of 0 keeps the maximum from dropping below the minimum, which would move the
    // minimum too.
    for (QSpinBox* box : w.nbRPM) box->setMaximum(std::max(w.m_maxHeadRpm, 0));
}

void ShowThrottleTip(TfrmInterface& w, int v)
{
    const ThrottleTip tip = TipFor(v);
    w.lblTips->setText(TipText(w, tip));
    // A high tip sits 20 pixels under the right label and a low tip 20 above it. With no tip the
    // text is emptied and the label stays where it is.
    if (tip == ThrottleTip::High) w.lblTips->move(w.lblRightRPM->x(), w.lblRightRPM->y() + 20);
    if (tip == ThrottleTip::Low) w.lblTips->move(w.lblRightRPM->x(), w.lblRightRPM->y() - 20);
}

} // namespace

void TfrmInterface::RotorPageEntry()
{
    // Demo mode uses a fixed limit; otherwise the limit comes from the identity bytes in m_idbuf.
    m_maxKiloErpm = Demo1->isChecked() ? OfflineMaxKiloErpm
                                       : MaxKiloErpmFromIdentity(m_idbuf.data(), static_cast<int>(m_idbuf.size()));
    UpdateRotorLimits(*this, RpmForm::Shortest);
    ShowThrottleTip(*this, tbPercent->value());
}

namespace {

void RotorCommonStep(TfrmInterface& w, QAbstractSpinBox* changed, int select, RpmForm form)
{
    // The changed box gets its first characters selected; the radio handlers pass null because no
    // box changed.
    if (changed) SelectFirst(changed, select);
    UpdateRotorLimits(w, form);
    // All three required throttles are recomputed, since each depends on the new highest speed.
    for (int i = 0; i < 3; ++i) w.rpmChange(i);
}

} // namespace

// The poles box shows speeds in the shortest form and the ratio boxes in whole numbers; the third
// argument is how many leading characters are selected.
void TfrmInterface::nbPolesChange() { RotorCommonStep(*this, nbPoles, 4, RpmForm::Shortest); }
void TfrmInterface::nbCBChange() { RotorCommonStep(*this, nbCB, 3, RpmForm::Whole); }
void TfrmInterface::nbDJCChange() { RotorCommonStep(*this, nbDJC, 4, RpmForm::Whole); }
void TfrmInterface::nbZCChange() { RotorCommonStep(*this, nbZC, 4, RpmForm::Whole); }

void TfrmInterface::rbDJCChange()
{
    const bool checked = rbDJC->isChecked();
    nbCB->setEnabled(!checked);
    nbDJC->setEnabled(checked);
    nbZC->setEnabled(checked);
    // Both radio buttons toggle on each switch, and only the one now checked recomputes, so each
    // switch recomputes once.
    if (checked) RotorCommonStep(*this, nullptr, 0, RpmForm::Whole);
}

void TfrmInterface::rbCBChange()
{
    const bool checked = rbCB->isChecked();
    nbCB->setEnabled(checked);
    nbDJC->setEnabled(!checked);
    nbZC->setEnabled(!checked);
    if (checked) RotorCommonStep(*this, nullptr, 0, RpmForm::Whole);
}

void TfrmInterface::tbPercentChange()
{
    const int v = tbPercent->value();
    lblPercent->setText(QString::number(v) + QStringLiteral("%-->"));
    // The right label moves with the bar and shows the speed at the chosen share of the highest.
    lblRightRPM->setText(QStringLiteral("<-- ") + RotorRpmText(m_maxHeadRpm * (v / 100.0), RpmForm::Shortest));
    const int y = RotorLabelY(v);
    lblPercent->move(lblPercent->x(), y);
    lblRightRPM->move(lblRightRPM->x(), y);
    ShowThrottleTip(*this, v);
}

void TfrmInterface::rpmChange(int index)
{
    // Indices outside the three boxes are ignored.
    if (index < 0 || index > 2) return;
    const size_t i = static_cast<size_t>(index);
    const RequiredThrottle t = RequiredThrottleFor(nbRPM[i]->value(), m_maxHeadRpm);
    lblRP[i]->setText(RequiredThrottleText(t));
    // No tip is shown while the required throttle is unknown.
    lblRPTip[i]->setText(t.known ? TipText(*this, TipFor(t.percent)) : QString());
}
