// The game's own application object.
#include "app/MyGameApp.h"

namespace tilvora {

MyGameApp::MyGameApp(AppPlatform platform) : GameApp("Tilvora 6", "v1.1", 1024, 768, std::move(platform)) {}

MyGameApp::~MyGameApp()
{
    if (!quitting)
        Quit();
}

void MyGameApp::LoadResourcesInBackground()
{
    GameApp::LoadResourcesInBackground();
    // The game's own readers (puzzles, game, sets, profiles, localisation,
    // art tiles) take one step each; they join here as they arrive.
    for (int step = 0; step < ExtraLoadingSteps(); ++step)
        AdvanceLoadingStep();
}

}  // namespace tilvora
