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
// window, in the order they came, once the hold lets go. Kept input is
// judged as Qt would have judged it when it was given: input to a disabled
// or hidden control, or to a disabled menu item, takes nothing and is
// dropped then, not delivered once the control has come back. With a stamp
// of the window, input kept while the window was changed under it (the
// stamp moved between the moment it was given and its turn to be
// delivered) is dropped too: it was aimed at a window that is gone.

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

class InputHold : public QObject {
public:
    enum class Mode { Refuse, Keep };
    // Changes whenever the window is changed under the user's hand.
    using WindowStamp = std::function<uint64_t()>;
    // `doing` says in the log what the window was busy with.
    InputHold(QWidget* window, QString doing, Mode mode = Mode::Refuse, WindowStamp stamp = {});
    // Input kept meanwhile is posted to its receivers again, unless dropped.
    // With a stamp this happens on a later turn of the event loop, behind
    // what the holder queued before it let go, and only while the stamp is
    // still the one the input was given under.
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
    struct KeptEvent {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
        uint64_t stamp = 0;
    };
    // The kept press that `event` releases; null when it releases none.
    const KeptEvent* KeptPressOf(const QObject* receiver, const QEvent* event) const;
    static void Deliver(std::vector<KeptEvent>& kept, const WindowStamp& stamp, const QString& doing);
    QPointer<QWidget> m_window;
    QString m_doing;
    Mode m_mode;
    WindowStamp m_stamp;
    int m_refused = 0;
    int m_dropped = 0;
    std::vector<KeptEvent> m_kept;
};
