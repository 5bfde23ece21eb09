// Process entry: build the game's application object, start it, run it.
#include "app/CommandLine.h"
#include "app/CrashReporter.h"
#include "app/MyGameApp.h"

#include <memory>

int main(int argc, char** argv)
{
    int reporterExitCode = 0;
    if (tilvora::CrashReporter::StartsAsReporter(argc, argv, reporterExitCode))
        return reporterExitCode;
    tilvora::AppPlatform platform;
    platform.commandLine = tilvora::JoinArguments(argc, argv);
    auto app = std::make_unique<tilvora::MyGameApp>(std::move(platform));
    app->Init();
    app->Start();
    app.reset();
    return 0;
}
