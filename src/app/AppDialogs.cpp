// The dialog registry and the opening of web links.
#include "app/SorviAppBase.h"

#include "platform/UrlOpener.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

namespace tilvora {

// Keeps the shown dialogs by id and in the order they were shown, and follows one web address at a
// time until it counts as opened or failed. Showing a dialog registers the application as its
// removal listener, so a widget removed by other means is also taken off the books. The closing
// calls meet in the three-argument CloseDialog. OpenUrl only starts an opening; CheckPendingUrl
// has to be called repeatedly to settle it.
Widget* SorviAppBase::FindDialog(int id) const
{
    auto it = dialogs_.find(id);
    return it == dialogs_.end() ? nullptr : it->second;
}

void SorviAppBase::ShowDialog(Widget* widget, bool modal)
{
    if (widget)
        ShowDialog(widget->GetId(), widget, modal);
}

void SorviAppBase::ShowDialog(int id, Widget* widget, bool modal)
{
    if (!widget)
        return;
    // An id holds one dialog, so an earlier one under the same id is closed first.
    CloseDialog(id);
    dialogs_[id] = widget;
    dialogOrder_.push_back(widget);
    widget->AddRemovalListener(this);
    widgetManager_->AddWidget(widget);
    // Checked after AddWidget, so that only a visible widget that did end up in this manager
    // becomes modal.
    if (modal && widget->IsVisible() && widget->GetManager() == widgetManager_.get()) {
        widgetManager_->AddModal(widget);
        OnModalOpened();
    }
}

bool SorviAppBase::CloseDialog(Widget* widget)
{
    // Returning straight from the loop matters: the inner call erases the map entry the loop
    // stands on.
    for (const auto& [id, shown] : dialogs_)
        if (shown == widget)
            return CloseDialog(id);
    return false;
}

bool SorviAppBase::CloseDialog(int id)
{
    return CloseDialog(id, true, true);
}

bool SorviAppBase::CloseDialog(int id, bool removeWidget, bool deleteWidget)
{
    auto it = dialogs_.find(id);
    if (it == dialogs_.end())
        return false;
    Widget* widget = it->second;
    // The entry and the listener go before the widget is removed, so the removal below cannot lead
    // back here through WidgetRemoved.
    dialogs_.erase(it);
    widget->RemoveRemovalListener(this);
    dialogOrder_.erase(std::remove(dialogOrder_.begin(), dialogOrder_.end(), widget), dialogOrder_.end());
    // Has to be read before RemoveModal changes the modal layer.
    bool wasModal = widget->GetManager() == widgetManager_.get() &&
                    widgetManager_->GetModalWidget() == widget;
    widgetManager_->RemoveModal(widget);
    if (removeWidget || deleteWidget) {
        // Removal hands the widget over for deferred deletion only when asked.
        bool deleteFlag = widget->deleteWhenRemoved;
        widget->deleteWhenRemoved = deleteWidget;
        if (WidgetContainer* parent = widget->GetParent())
            parent->RemoveWidget(widget);
        else if (deleteWidget)
            widget->QueueDelete();
        // A widget that is kept gets its own flag back; one to be deleted keeps the flag set.
        if (!deleteWidget)
            widget->deleteWhenRemoved = deleteFlag;
    }
    if (wasModal)
        OnModalClosed();
    return true;
}

void SorviAppBase::WidgetRemoved(int widgetId)
{
    for (const auto& [id, shown] : dialogs_) {
        if (shown->GetId() == widgetId) {
            // Already on its way out: only the registry and the modal layer
            // are undone here.
            CloseDialog(id, false, false);
            return;
        }
    }
}

bool SorviAppBase::OpenUrl(const std::string& url, bool quitAfter)
{
    // Asking again for the address already pending counts as success and does not open it twice.
    if (!pendingUrl.empty() && pendingUrl == url)
        return true;
    pendingUrl = url;
    pendingUrlTick = NowMs();
    urlQuietSince_ = pendingUrlTick;
    quitAfterUrl = quitAfter;
    if (!urlOpener_(url)) {
        OnUrlOpenFailed(url);
        return false;
    }
    return true;
}

void SorviAppBase::OnUrlOpenFailed(const std::string& url)
{
    (void)url;
    pendingUrl.clear();
}

void SorviAppBase::OnUrlOpened(const std::string& url)
{
    (void)url;
    pendingUrl.clear();
    if (quitAfterUrl)
        Quit();
}

void SorviAppBase::CheckPendingUrl()
{
    if (pendingUrl.empty())
        return;
    // With no input after an opening at 0 ms, an inactive application takes it as opened at 8000
    // ms, and one still active takes it as failed at 12000 ms. Input at 9000 ms holds the quiet
    // time back until about 9500 ms, so the verdict waits until about 14500 ms.
    std::int64_t now = NowMs();
    // The count of quiet time restarts with any input in the last 500 ms.
    if (now - lastInputTick < 500)
        urlQuietSince_ = now;
    if (now - urlQuietSince_ < 5000)
        return;
    // A copy, because both handlers clear pendingUrl while their argument refers to the text.
    std::string url = pendingUrl;
    if (now - pendingUrlTick >= 8000 && !active)
        OnUrlOpened(url);
    else if (now - pendingUrlTick >= 12000 && active)
        OnUrlOpenFailed(url);
}

}  // namespace tilvora
