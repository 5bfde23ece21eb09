// The application's small pieces: the command-line splitter, the deferred
// queue's rules, window placement and the single-instance lock.
#include "AppTestSupport.h"

#include "app/CommandLine.h"
#include "app/DeferredMessageQueue.h"
#include "app/WindowPlacement.h"
#include "platform/SingleInstance.h"

namespace tilvora::test {
namespace {

using Options = std::vector<CommandLineOption>;

TEST(CommandLine, splitsNamesAndValues)
{
    // The flag changes how a bare word after an option is read. With it set, "/p 1234" is one
    // option whose value is "1234"; without it the same text gives two options, each with an empty
    // value. A following word that starts with a slash stays an option even with the flag, as "/s
    // /c" shows. Quotes may enclose the value or the whole argument, and are dropped either way.
    const struct {
        const char* text;
        bool screenSaver;
        Options expected;
    } cases[] = {
        {"", false, {}},
        {"-screensaver", false, {{"-screensaver", ""}}},
        {"-changedir=/tmp/game", false, {{"-changedir", "/tmp/game"}}},
        {"-changedir:/tmp/game", false, {{"-changedir", "/tmp/game"}}},
        {"-changedir=\"/tmp/my game\" -crash", false, {{"-changedir", "/tmp/my game"}, {"-crash", ""}}},
        {"\"-changedir=/tmp/my game\"", false, {{"-changedir", "/tmp/my game"}}},
        {"-a=b=c -d:e:f", false, {{"-a", "b=c"}, {"-d", "e:f"}}},  // only the first separator splits
        {"  -x   -y  ", false, {{"-x", ""}, {"-y", ""}}},
        {"=value", false, {}},  // no name: left out
        {"/p 1234", true, {{"/p", "1234"}}},
        {"/P 77", true, {{"/P", "77"}}},
        {"/p 1234", false, {{"/p", ""}, {"1234", ""}}},
        {"/s /c", true, {{"/s", ""}, {"/c", ""}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitCommandLine(c.text, c.screenSaver), c.expected) << c.text;
}

TEST(CommandLine, skipsTheProgramPath)
{
    // The rest starts at the first argument, so the run of blanks behind the path is skipped too.
    const struct {
        const char* line;
        const char* rest;
    } cases[] = {
        {"tilvora6", ""},
        {"tilvora6 -crash", "-crash"},
        {"\"/opt/my games/tilvora6\" -changedir=x", "-changedir=x"},
        {"\"/opt/my games/tilvora6 -changedir=x", ""},  // unclosed quote: nothing more is read
        {"/usr/bin/tilvora6   -a -b", "-a -b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SkipProgramPath(c.line), c.rest) << c.line;
}

TEST(CommandLine, joinedArgumentsSplitBackIntoTheSameOptions)
{
    // The program path and the folder both contain a blank, so the line survives the round trip
    // only if joining keeps each of them together as one argument.
    const char* argv[] = {"/opt/my games/tilvora6", "-changedir=/srv/a b", "-screensaver", ""};
    std::string line = JoinArguments(4, argv);
    EXPECT_EQ(SplitCommandLine(SkipProgramPath(line), false),
              (Options{{"-changedir", "/srv/a b"}, {"-screensaver", ""}}));
}

WindowEvent Message(WindowMessage message, int param = 0)
{
    return {message, param, 0, 0};
}

TEST(DeferredMessageQueue, dropsMessagesThatRepeatWhatIsWaiting)
{
    using M = WindowMessage;
    // Colour and display changes count as one kind here: whichever waits first keeps the other
    // out. A waiting close keeps everything out, while messages queued before it stay.
    const struct {
        const char* what;
        std::vector<M> offered;
        std::vector<M> queued;
    } cases[] = {
        {"a second close behind a close", {M::Close, M::Close}, {M::Close}},
        {"anything behind a close", {M::KeyDown, M::Close, M::KeyDown, M::Timer, M::MouseMove}, {M::KeyDown, M::Close}},
        {"a timer behind a waiting timer", {M::Timer, M::KeyDown, M::Timer}, {M::Timer, M::KeyDown}},
        {"colour and display changes", {M::SysColorChange, M::DisplayChange, M::SysColorChange}, {M::SysColorChange}},
        {"display change first", {M::DisplayChange, M::MouseMove, M::SysColorChange}, {M::DisplayChange, M::MouseMove}},
        {"input repeats freely", {M::KeyDown, M::KeyDown, M::MouseMove, M::MouseMove}, {M::KeyDown, M::KeyDown, M::MouseMove, M::MouseMove}},
    };
    for (const auto& c : cases) {
        // A fresh queue for each case, since what is still waiting decides what gets accepted.
        DeferredMessageQueue queue;
        for (M message : c.offered)
            queue.Queue(Message(message));
        std::vector<M> queued;
        WindowEvent event;
        // Take returns false once the queue is empty, which ends the loop; the comparison below
        // therefore checks the order as well as the content.
        while (queue.Take(event))
            queued.push_back(event.message);
        EXPECT_EQ(queued, c.queued) << c.what;
    }
}

TEST(DeferredMessageQueue, aTimerQueuesAgainOnceTheWaitingOneWasTaken)
{
    DeferredMessageQueue queue;
    // The result of Queue tells whether the message was accepted.
    EXPECT_TRUE(queue.Queue(Message(WindowMessage::Timer, 100)));
    EXPECT_FALSE(queue.Queue(Message(WindowMessage::Timer, 100)));
    WindowEvent event;
    ASSERT_TRUE(queue.Take(event));
    EXPECT_TRUE(queue.Queue(Message(WindowMessage::Timer, 100)));
    EXPECT_EQ(queue.Size(), 1u);
}

TEST(WindowPlacement, centresNewWindowsAndClampsStoredPositions)
{
    // The last two numbers are width and height, so the bottom edge is 24 + 1056 = 1080.
    const ScreenRect work{0, 24, 1920, 1056};  // a panel across the top
    // A preferred position of -1, -1 means none is stored: x becomes 890 / 2 = 445, and y becomes
    // 24 + 97 = 121, the fraction of 97.792 being cut off.
    const struct {
        const char* what;
        int preferredX, preferredY;
        int x, y;
    } cases[] = {
        {"first start: centred, 0.382 of the free height", -1, -1, (1920 - 1030) / 2, 24 + static_cast<int>((1056 - 800) * 0.382)},
        {"inside: kept", 300, 200, 300, 200},
        {"left and above: 4 pixels in", -500, 0, 4, 28},
        {"right and below: 4 pixels in", 1900, 1000, 1920 - 4 - 1030, 24 + 1056 - 4 - 800},
    };
    for (const auto& c : cases) {
        WindowPoint point = PlaceWindow(work, 1030, 800, c.preferredX, c.preferredY);
        EXPECT_EQ(point.x, c.x) << c.what;
        EXPECT_EQ(point.y, c.y) << c.what;
    }
    // A window larger than the work area: right and bottom win.
    WindowPoint big = PlaceWindow({0, 0, 800, 600}, 1030, 800, 10, 10);
    // Both come out negative, -234 and -204: the 4 pixel margin at the left and top does not pull
    // the window back in.
    EXPECT_EQ(big.x, 800 - 4 - 1030);
    EXPECT_EQ(big.y, 600 - 4 - 800);
}

TEST(SingleInstance, aSecondHolderIsToldAndItsNoticeReachesTheFirst)
{
    TempFolder folder;
    SingleInstance first;
    ASSERT_EQ(first.Acquire(folder.path() + "/data", "instance"), SingleInstance::Result::First);
    EXPECT_FALSE(first.TakeNotice());

    SingleInstance second;
    // The holders are two objects in one process, so the lock has to tell holders apart and not
    // just processes.
    EXPECT_EQ(second.Acquire(folder.path() + "/data", "instance"), SingleInstance::Result::AlreadyRunning);
    EXPECT_TRUE(second.NotifyRunning());
    EXPECT_TRUE(first.TakeNotice());
    EXPECT_FALSE(first.TakeNotice());  // one notice, taken once

    // The second object is still alive here; its failed attempt must not keep the third from
    // becoming the first holder.
    first.Release();
    SingleInstance third;
    EXPECT_EQ(third.Acquire(folder.path() + "/data", "instance"), SingleInstance::Result::First);
}

}  // namespace
}  // namespace tilvora::test
