#include "inputhold.h"

#include "shell/logger.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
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

InputHold::InputHold(QWidget* window, QString doing) : m_window(window), m_doing(std::move(doing))
{
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

InputHold::~InputHold()
{
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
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

bool InputHold::eventFilter(QObject* watched, QEvent* event)
{
    if (!IsUserInput(event->type()) || !Owned(watched)) return false;
    if (m_refused++ == 0) LOGLINE(QStringLiteral("Input refused while ") + m_doing);
    return true;
}
