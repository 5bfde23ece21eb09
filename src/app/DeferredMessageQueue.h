// The queue between the window procedure and the main loop: messages wait
// here and the loop handles one per step. Queuing drops the messages that
// would only repeat what is already waiting.
#pragma once

#include "platform/WindowEvent.h"

#include <cstddef>
#include <deque>

namespace tilvora {

class DeferredMessageQueue {
public:
    // false when the message was dropped: anything behind a waiting close,
    // a timer while a timer waits, a colour or display change while either
    // kind waits.
    bool Queue(const WindowEvent& event);
    bool Take(WindowEvent& event);
    bool IsEmpty() const { return messages_.empty(); }
    std::size_t Size() const { return messages_.size(); }
    void Clear() { messages_.clear(); }

private:
    bool isWaiting(WindowMessage message) const;

    std::deque<WindowEvent> messages_;
};

}  // namespace tilvora
