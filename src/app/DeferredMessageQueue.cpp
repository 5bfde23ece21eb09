// Queuing rules of the deferred message queue.
#include "app/DeferredMessageQueue.h"

namespace tilvora {

// Holds window events in arrival order and refuses those that would add nothing. Queue looks for a
// waiting event of the same kind before it appends at the back, and Take removes from the front.
bool DeferredMessageQueue::isWaiting(WindowMessage message) const
{
    for (const WindowEvent& waiting : messages_)
        if (waiting.message == message)
            return true;
    return false;
}

bool DeferredMessageQueue::Queue(const WindowEvent& event)
{
    // Nothing is accepted behind a close, so a waiting one can only be the last element.
    if (!messages_.empty() && messages_.back().message == WindowMessage::Close)
        return false;
    if (event.message == WindowMessage::Timer && isWaiting(WindowMessage::Timer))
        return false;
    bool isSystemChange = event.message == WindowMessage::SysColorChange ||
                          event.message == WindowMessage::DisplayChange;
    if (isSystemChange && (isWaiting(WindowMessage::SysColorChange) || isWaiting(WindowMessage::DisplayChange)))
        return false;
    messages_.push_back(event);
    return true;
}

bool DeferredMessageQueue::Take(WindowEvent& event)
{
    // On an empty queue the caller's event stays untouched.
    if (messages_.empty())
        return false;
    event = messages_.front();
    messages_.pop_front();
    return true;
}

}  // namespace tilvora
