// The game's own application object: "Tilvora 6", version v1.1, a logical
// screen of 1024 x 768.
#pragma once

#include "app/GameApp.h"
#include "app/GameScriptHost.h"
#include "puzzle/ProfileManager.h"

#include <memory>

namespace tilvora {

class MyGameApp : public GameApp, public ProfileHost {
public:
    explicit MyGameApp(AppPlatform platform = {});
    ~MyGameApp() override;

    int ExtraLoadingSteps() override { return 6; }
    void LoadResourcesInBackground() override;

    // The profile list, once the loading thread has read it (nullptr before).
    ProfileManager* GetProfiles() const { return profiles_.get(); }

    // ProfileHost: the selected player's name becomes the application's.
    void SetPlayerName(const std::string& name) override { GameApp::SetPlayerName(name); }
    bool IsScreenSaver() const override { return screenSaverMode; }

    bool saveOnExit = true;  // the profiles are written once more at exit

private:
    GameScriptHost scriptHost_{*this};
    std::unique_ptr<ProfileManager> profiles_;
};

}  // namespace tilvora
