#include "inputhold.h"

#include "shell/logger.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace {

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

InputHold::InputHold(QWidget* window, QString doing, Mode mode)
    : m_window(window), m_doing(std::move(doing)), m_mode(mode)
{
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

InputHold::~InputHold()
{
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    // Posted, so that they come after whatever the holder has left to do,
    // and in the order they were kept.
    for (KeptEvent& k : m_kept)
        if (k.receiver) QCoreApplication::postEvent(k.receiver, k.event.release());
}

void InputHold::SetMode(Mode mode, QString doing)
{
    if (mode != m_mode) m_refused = 0;
    m_mode = mode;
    m_doing = std::move(doing);
}

void InputHold::DropKept()
{
    if (!m_kept.empty()) LOGLINE(QStringLiteral("Input kept while %1 dropped (%2 events)").arg(m_doing).arg(m_kept.size()));
    m_kept.clear();
}

bool InputHold::Owned(QObject* receiver) const
{
    if (!m_window) return false;
    QWidget* widget = qobject_cast<QWidget*>(receiver);
    if (auto* action = qobject_cast<QAction*>(receiver)) {
        // A shortcut goes to the action; the window owns its actions.
        for (QObject* o = action->parent(); o; o = o->parent())
            if (o == m_window) return true;
        return false;
    }
    if (!widget) return false;
    // A dialog shown meanwhile answers the user.
    if (widget->window() != m_window && qobject_cast<QDialog*>(widget->window())) return false;
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (w == m_window) return true;
    return false;
}

bool InputHold::CompletesKeptPress(const QObject* receiver, const QEvent* event) const
{
    QEvent::Type press;
    if (event->type() == QEvent::MouseButtonRelease)
        press = QEvent::MouseButtonPress;
    else if (event->type() == QEvent::KeyRelease)
        press = QEvent::KeyPress;
    else
        return false;
    for (const KeptEvent& k : m_kept)
        if (k.receiver == receiver && k.event->type() == press) return true;
    return false;
}

bool InputHold::eventFilter(QObject* watched, QEvent* event)
{
    if (!IsUserInput(event->type()) || !Owned(watched)) return false;
    if (m_mode == Mode::Keep || CompletesKeptPress(watched, event)) {
        if (m_kept.empty()) LOGLINE(QStringLiteral("Input kept while ") + m_doing);
        m_kept.push_back({QPointer<QObject>(watched), std::unique_ptr<QEvent>(event->clone())});
        return true;
    }
    if (m_refused++ == 0) LOGLINE(QStringLiteral("Input refused while ") + m_doing);
    return true;
}
