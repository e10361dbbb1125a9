#pragma once
// While it lives, the user's input to a window and to everything the window
// owns (its controls, its menu bar and menus, its actions' shortcuts) is
// refused, as a disabled window refuses it but without the disabled look. A
// long handler that serves events between its steps holds the input, so that
// nothing a user clicks meanwhile rebuilds or frees what it works on, and no
// click waits to land on a half-built page afterwards. Dialogs opened
// meanwhile (a message box) get their input.
//
// A hold can also keep the input instead: a short exchange behind a window
// that looks idle lets the user's clicks and keys wait, and they reach the
// window, in the order they came, once the hold lets go.

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QWidget;

class InputHold : public QObject {
public:
    enum class Mode { Refuse, Keep };
    // `doing` says in the log what the window was busy with.
    InputHold(QWidget* window, QString doing, Mode mode = Mode::Refuse);
    // Input kept meanwhile is posted to its receivers again, unless dropped.
    ~InputHold() override;
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

    // From now on input is refused or kept. A release whose press was kept
    // is kept too, so that a click is never cut in half.
    void SetMode(Mode mode, QString doing);
    Mode CurrentMode() const { return m_mode; }
    int Refused() const { return m_refused; }
    // Forgets the input kept so far: it never reaches the window.
    void DropKept();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Owned(QObject* receiver) const;
    bool CompletesKeptPress(const QObject* receiver, const QEvent* event) const;

    struct KeptEvent {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };
    QPointer<QWidget> m_window;
    QString m_doing;
    Mode m_mode;
    int m_refused = 0;
    std::vector<KeptEvent> m_kept;
};
