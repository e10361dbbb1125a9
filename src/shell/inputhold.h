#pragma once
// While it lives, the user's input to a window and to everything the window
// owns (its controls, its menu bar and menus, its actions' shortcuts) is
// refused, as a disabled window refuses it but without the disabled look. A
// long handler that serves events between its steps holds the input, so that
// nothing a user clicks meanwhile rebuilds or frees what it works on, and no
// click waits to land on a half-built page afterwards. Dialogs opened
// meanwhile (a message box) get their input.

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

class InputHold : public QObject {
public:
    // `doing` says in the log what the window was busy with.
    InputHold(QWidget* window, QString doing);
    ~InputHold() override;
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

    int Refused() const { return m_refused; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Owned(QObject* receiver) const;

    QPointer<QWidget> m_window;
    QString m_doing;
    int m_refused = 0;
};
