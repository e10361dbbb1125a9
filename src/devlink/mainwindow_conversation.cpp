// Conversations with the device as the window sees them: one at a time, on
// the device each began with, with the timer, the device notices, the user's
// input and a close kept back or refused while it runs, and let through once
// it has returned.

#include "shell/mainwindow.h"

#include "shell/inputhold.h"
#include "shell/logger.h"

#include <QMetaObject>
#include <QWidget>

#include <algorithm>

TfrmInterface::Conversation::Conversation(TfrmInterface& window, ConversationKind kind, const QString& doing)
    : m_window(window)
{
    m_window.BeginConversation();
    m_window.m_conversations.push_back({kind, doing});
    if (!m_window.m_conversationHold)
        m_window.m_conversationHold = std::make_unique<InputHold>(&m_window, doing, InputHold::Mode::Keep,
                                                                  [w = &m_window] { return w->WindowStamp(); });
    m_window.ApplyConversationHold();
}

TfrmInterface::Conversation::~Conversation()
{
    m_window.m_conversations.pop_back();
    if (!m_window.m_conversations.empty()) {
        m_window.ApplyConversationHold();
        m_window.EndConversation();
        return;
    }
    // What waited runs first (EndConversation queues it), the kept input
    // after it: the hold queues its judgement of that input as it goes.
    // Input kept for a window that is closing never reaches it.
    std::unique_ptr<InputHold> hold = std::move(m_window.m_conversationHold);
    m_window.EndConversation();
    if (hold && m_window.m_closeRequested) hold->DropKept();
}

uint64_t TfrmInterface::WindowStamp() const
{
    // Each part only grows, so the sum moves whenever one of them does.
    return m_windowChanges + DeviceGeneration() + static_cast<uint64_t>(m_pageBuilds);
}

bool TfrmInterface::ControlEnabled(const QWidget* control, const QString& name) const
{
    if (control && control->isEnabled()) return true;
    LOGLINE(name + QStringLiteral(" refused: its control is not enabled"));
    return false;
}

TfrmInterface::ConversationKind TfrmInterface::RunningConversationKind() const
{
    ConversationKind kind = ConversationKind::Probe;
    for (const RunningConversation& c : m_conversations) kind = std::max(kind, c.kind);
    return kind;
}

void TfrmInterface::ApplyConversationHold()
{
    if (!m_conversationHold || m_conversations.empty()) return;
    // Behind a window that looks idle the input waits for the probe's end;
    // behind one that shows a transfer it is refused, as a disabled window
    // refuses it (the application's F1 shortcut included).
    const ConversationKind kind = RunningConversationKind();
    const InputHold::Mode mode = kind == ConversationKind::Probe ? InputHold::Mode::Keep : InputHold::Mode::Refuse;
    if (mode == m_conversationHold->CurrentMode()) return;
    const auto strictest = std::find_if(m_conversations.rbegin(), m_conversations.rend(),
                                        [kind](const RunningConversation& c) { return c.kind == kind; });
    m_conversationHold->SetMode(mode, strictest->doing);
}

void TfrmInterface::ConversationEnded(bool recover)
{
    // Queued behind the handler that ran the conversation, and ahead of the
    // input the conversation kept.
    QMetaObject::invokeMethod(this, [this, recover] { RunWhatWaited(recover); }, Qt::QueuedConnection);
}

void TfrmInterface::RunWhatWaited(bool recover)
{
    if (InConversation()) {
        // Another conversation began before this turn came: all this waits
        // for its end.
        if (recover) HoldReadFailureRecovery();
        return;
    }
    if (m_closeRequested) {
        close();
        return;
    }
    if (recover) FinishReadFailureRecovery();
    HandlePendingNotices();
}
