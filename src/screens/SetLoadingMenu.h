// The loading screen between a set choice and its puzzle selection: while
// its script plays over a picture of the screen before, a thread of its own
// brings in the set's pictures and sounds (and releases the last set's).
// When both are done the puzzle selection, or the chosen puzzle, opens.
#pragma once

#include "render/Assets.h"
#include "script/Menu.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace tilvora {

class SetLoadingMenu : public InterpreterMenu {
public:
    // puzzle -1 opens the puzzle selection of the player's current set;
    // otherwise that puzzle's play screen.
    explicit SetLoadingMenu(int puzzle);
    ~SetLoadingMenu() override;

    Menu* GetTransition() override;
    // Entering the tree starts the loading thread; leaving it waits for the thread.
    void AddedToManager(WidgetManager* newManager) override;
    void RemovedFromManager(WidgetManager* oldManager) override;
    void Update() override;
    void DrawAll(ModalFlags& flags, Graphics& graphics) override;
    void AnimationSignal(int owner, const std::string& message) override;

    bool IsLoadingDone() const { return loadingDone_; }
    bool IsScriptDone() const { return scriptDone_; }
    const DynamicRequest& Request() const { return request_; }
    // Blocks until the loading thread has finished (nothing without one).
    void WaitForLoading();

private:
    int puzzle_;
    int mode_ = 0;
    int set_ = 0;
    DynamicRequest request_;
    std::thread loader_;
    std::atomic<bool> loadingDone_{false};
    std::atomic<bool> cancel_{false};
    bool scriptDone_ = false;
    bool started_ = false;
    bool opened_ = false;
    std::unique_ptr<Image> picture_;
};

}  // namespace tilvora
