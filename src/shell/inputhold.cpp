#include "inputhold.h"

#include "shell/logger.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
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

bool ActivatesMenuItem(const QKeyEvent* key)
{
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select: return true;
    default: return false;
    }
}

// Whether the input could act on its receiver as things stand: Qt gives a
// disabled or hidden widget no input, a disabled action no shortcut, and a
// menu or the menu bar does nothing for a disabled item under the mouse or
// chosen by the keys.
bool TakesInput(QObject* receiver, const QEvent* event)
{
    if (auto* action = qobject_cast<QAction*>(receiver)) return action->isEnabled() && action->isVisible();
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget) return true;
    if (!widget->isEnabled() || !widget->isVisible()) return false;
    QAction* item = nullptr;
    if (const auto* mouse = dynamic_cast<const QMouseEvent*>(event)) {
        const QPoint at = mouse->position().toPoint();
        if (auto* menu = qobject_cast<QMenu*>(widget))
            item = menu->actionAt(at);
        else if (auto* bar = qobject_cast<QMenuBar*>(widget))
            item = bar->actionAt(at);
    } else if (event->type() == QEvent::KeyPress) {
        auto* menu = qobject_cast<QMenu*>(widget);
        if (menu && ActivatesMenuItem(static_cast<const QKeyEvent*>(event))) item = menu->activeAction();
    }
    return !item || (item->isEnabled() && item->isVisible());
}

} // namespace

InputHold::InputHold(QWidget* window, QString doing, Mode mode, WindowStamp stamp)
    : m_window(window), m_doing(std::move(doing)), m_mode(mode), m_stamp(std::move(stamp))
{
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

InputHold::~InputHold()
{
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    if (m_kept.empty()) return;
    if (!m_stamp) {
        // Posted, so that they come after whatever the holder has left to
        // do, and in the order they were kept.
        for (KeptEvent& k : m_kept)
            if (k.receiver) QCoreApplication::postEvent(k.receiver, k.event.release());
        return;
    }
    if (!m_window) return;
    // Judged on a later turn, once what the holder queued before letting go
    // (the notices it held back, a recovery) has changed the window or not.
    auto kept = std::make_shared<std::vector<KeptEvent>>(std::move(m_kept));
    QMetaObject::invokeMethod(
        m_window, [kept, stamp = m_stamp, doing = m_doing] { Deliver(*kept, stamp, doing); }, Qt::QueuedConnection);
}

void InputHold::Deliver(std::vector<KeptEvent>& kept, const WindowStamp& stamp, const QString& doing)
{
    const uint64_t now = stamp();
    int stale = 0;
    int untaken = 0;
    for (KeptEvent& k : kept) {
        if (!k.receiver) continue;
        if (k.stamp != now) {
            ++stale;
        } else if (!TakesInput(k.receiver, k.event.get())) {
            // Hidden or disabled since: Qt would not deliver it there now.
            ++untaken;
        } else {
            QCoreApplication::postEvent(k.receiver, k.event.release());
        }
    }
    if (stale > 0)
        LOGLINE(QStringLiteral("Input kept while %1 dropped: the window changed under it (%2 events)").arg(doing).arg(stale));
    if (untaken > 0)
        LOGLINE(QStringLiteral("Input kept while %1 dropped: its control takes no input now (%2 events)")
                    .arg(doing)
                    .arg(untaken));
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

const InputHold::KeptEvent* InputHold::KeptPressOf(const QObject* receiver, const QEvent* event) const
{
    QEvent::Type press;
    if (event->type() == QEvent::MouseButtonRelease)
        press = QEvent::MouseButtonPress;
    else if (event->type() == QEvent::KeyRelease)
        press = QEvent::KeyPress;
    else
        return nullptr;
    for (auto k = m_kept.rbegin(); k != m_kept.rend(); ++k)
        if (k->receiver == receiver && k->event->type() == press) return &*k;
    return nullptr;
}

bool InputHold::eventFilter(QObject* watched, QEvent* event)
{
    if (!IsUserInput(event->type()) || !Owned(watched)) return false;
    const KeptEvent* press = KeptPressOf(watched, event);
    if (m_mode == Mode::Keep || press) {
        if (!press && !TakesInput(watched, event)) {
            // Given to a control that could not take it: it takes nothing,
            // now or once the control has come back.
            if (m_dropped++ == 0) LOGLINE(QStringLiteral("Input to a control that takes none dropped while ") + m_doing);
            return true;
        }
        if (m_kept.empty()) LOGLINE(QStringLiteral("Input kept while ") + m_doing);
        // A release goes with its press, delivered or dropped with it, so
        // that no control gets half a click.
        const uint64_t stamp = press ? press->stamp : m_stamp ? m_stamp() : 0;
        m_kept.push_back({QPointer<QObject>(watched), std::unique_ptr<QEvent>(event->clone()), stamp});
        return true;
    }
    if (m_refused++ == 0) LOGLINE(QStringLiteral("Input refused while ") + m_doing);
    return true;
}
