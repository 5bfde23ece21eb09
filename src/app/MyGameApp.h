// The game's own application object: "Tilvora 6", version v1.1, a logical
// screen of 1024 x 768.
#pragma once

#include "app/GameApp.h"
#include "app/GameScriptHost.h"

#include <memory>

namespace tilvora {

class ProfileManager;

class MyGameApp : public GameApp {
public:
    explicit MyGameApp(AppPlatform platform = {});
    ~MyGameApp() override;

    int ExtraLoadingSteps() override { return 6; }
    void LoadResourcesInBackground() override;

    ProfileManager* GetProfiles() const { return profiles_.get(); }

private:
    GameScriptHost scriptHost_{*this};
    std::unique_ptr<ProfileManager> profiles_;
};

}  // namespace tilvora
