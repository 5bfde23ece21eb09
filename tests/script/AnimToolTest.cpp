// tilvora-tool anim: the event lines with their ticks, clicks and presses,
// the end report of variables and objects, the game's sounds and music, the
// library of the data with a replacing library file, and bad input.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

class AnimTool : public testing::Test {
protected:
    void SetUp() override
    {
        // A folder of each test's own: ctest runs the tests side by side.
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        // Other checkouts may run the same test at the same time: the folder is this run's own.
        folder_ = std::filesystem::path(testing::TempDir()) /
                  ("anim_tool." + std::string(test->name()) + "." + std::to_string(std::random_device()()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "data" / "properties");
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Runs the tool in the test folder; standard output, standard error in errors_.
    std::string run(const std::string& arguments, int* status = nullptr)
    {
        const std::string errors = (folder_ / "stderr.txt").string();
        std::string command = "cd '" + folder_.string() + "' && " + TILVORA_BINARY_DIR + "/tools/tilvora-tool anim " +
                              arguments + " 2>'" + errors + "'";
        std::string output;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return "(popen failed)";
        char buffer[256];
        std::size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, count);
        const int result = pclose(pipe);
        if (status != nullptr)
            *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
        std::ifstream in(errors);
        std::stringstream text;
        text << in.rdbuf();
        errors_ = text.str();
        return output;
    }

    void write(const std::string& name, const std::string& text)
    {
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }

    // The game's own data (catalogues, sounds, music) with a library file of the test.
    std::string withGameData(const std::string& library)
    {
        write("lib.xml", "<animations>" + library + "</animations>");
        return std::string("--data '") + TILVORA_SOURCE_DIR + "/data' --library lib.xml ";
    }

    // A data folder of the test's own whose library is only the given
    // scripts, so that the game's pop-up scripts do not take part.
    std::string withOwnLibrary(const std::string& library)
    {
        write("data/properties/animations.xml", "<animations>" + library + "</animations>");
        return "--data data ";
    }

    std::filesystem::path folder_;
    std::string errors_;
};

TEST_F(AnimTool, printsEachEventWithTheUpdatesCompletedBeforeIt)
{
    const std::string library = R"x(
        <animation name="main">
          <signal message="hello"/><do action="go" parameter="1"/><do action="bare"/>
          <add id="box" x="10" y="20"/><add id="hidden" x="-5.5"/><hide id="hidden"/>
          <pause time="100"/><do action="later"/>
          <define whole="3" half="1.5" word="hi" yes="true" tint="color(1,2,3)"/>
          <click time="50" clicked="c"/><do action="clicked" parameter="c"/>
          <click time="50" clicked="d"/><do action="timed_out" parameter="d"/>
          <press id="box"/><do action="pressed"/>
          <signal message="complete"/>
        </animation>)x";
    int status = -1;
    const std::string out =
        run(withGameData(library) + "main --ticks 300 --click 120 --press 200 box --vars --objects", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out,
              "0 signal hello\n"
              "0 do go 1\n"
              "0 do bare\n"
              "99 do later\n"
              "120 do clicked true\n"
              "169 do timed_out false\n"
              "200 do pressed\n"
              "200 signal complete\n"
              "200 complete\n"
              "200 finished\n"
              "var c bool true\n"
              "var d bool false\n"
              "var half real 1.5\n"
              "var tint color 1,2,3,255\n"
              "var whole int 3\n"
              "var word string hi\n"
              "var yes bool true\n"
              "object box x=10 y=20 angle=0 scale_x=1 scale_y=1 opacity=1 alpha=1 frame=0 visible=1 changing=0\n"
              "object hidden x=-5.5 y=0 angle=0 scale_x=1 scale_y=1 opacity=1 alpha=1 frame=0 visible=0 changing=0\n"
              "object self x=0 y=0 angle=0 scale_x=1 scale_y=1 opacity=1 alpha=1 frame=0 visible=1 changing=0\n");
}

TEST_F(AnimTool, printsSoundsThatReallyPlayAndMusicStarted)
{
    // A catalogue of its own: one sound and one tune from the audio fixtures.
    const std::filesystem::path fixtures = std::filesystem::path(TILVORA_SOURCE_DIR) / "tests/audio/fixtures";
    std::filesystem::create_directories(folder_ / "data/sounds");
    std::filesystem::create_directories(folder_ / "data/music");
    std::filesystem::copy_file(fixtures / "bell.wav", folder_ / "data/sounds/bell.wav");
    std::filesystem::copy_file(fixtures / "bell.ogg", folder_ / "data/music/tune.ogg");
    write("data/properties/assets.xml", R"x(<assets><persistent><sound path="sounds" name="bell"/>
        <music path="music" name="tune"/></persistent></assets>)x");
    write("lib.xml", R"x(<animations><animation name="main">
          <sound name="bell"/><sound name="bell" delay="5"/><sound name="no_such_sound"/>
          <pause time="10"/><sound name="bell" delay="5"/>
          <play-music name="tune"/><play-music name="no_such_music"/>
        </animation></animations>)x");
    EXPECT_EQ(run("--data data --library lib.xml main --ticks 20"),
              "0 sound bell\n"
              "9 sound bell\n"
              "9 music tune\n"
              "9 finished\n");
}

TEST_F(AnimTool, readsTheLibraryOfTheDataAndALibraryFileReplacesScriptsByName)
{
    write("data/properties/animations.xml",
          R"x(<animations><include file="more.xml"/>
             <animation name="main"><do action="from_data"/><call animation="helper"/></animation>
             </animations>)x");
    write("data/properties/more.xml",
          R"x(<animations><animation name="helper"><do action="helper_from_include"/></animation></animations>)x");
    EXPECT_EQ(run("main --ticks 1"), "0 do from_data\n0 do helper_from_include\n0 finished\n");

    write("replace.xml", R"x(<animations><animation name="helper"><do action="replaced"/></animation></animations>)x");
    EXPECT_EQ(run("main --ticks 1 --library replace.xml"), "0 do from_data\n0 do replaced\n0 finished\n");

    // A script the library does not have runs as an empty one.
    EXPECT_EQ(run("nothing_by_this_name --ticks 3 --vars"), "");
}

TEST_F(AnimTool, aLibraryFileThatCannotBeReadOrParsedEndsWithStatusOne)
{
    int status = 0;
    write("broken.xml", "<animations><animation name=\"main\"><do action=\"x\"></animation>");
    EXPECT_EQ(run("--data data --library broken.xml main", &status), "");
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(errors_.empty());

    status = 0;
    EXPECT_EQ(run("--data data --library missing.xml main", &status), "");
    EXPECT_EQ(status, 1);
    EXPECT_NE(errors_.find("missing.xml"), std::string::npos);

    status = 0;
    EXPECT_EQ(run("--data data --ticks nine main", &status), "");
    EXPECT_EQ(status, 2);
}

TEST_F(AnimTool, aScriptThatNeverWaitsIsReportedOnStandardErrorOnly)
{
    write("lib.xml", R"x(<animations><animation name="main"><loop><define n="1"/></loop></animation></animations>)x");
    int status = -1;
    EXPECT_EQ(run("--data data --library lib.xml main --ticks 3", &status), "");
    EXPECT_EQ(status, 0);
    EXPECT_NE(errors_.find("Script 'main'"), std::string::npos);
}

TEST_F(AnimTool, reportsUnknownCommandsAndNamesOnStandardErrorOnceEach)
{
    const std::string library = R"x(
        <animation name="main">
          <add image="G + n + Tile" id="cell"/>
          <loop count="2">
            <frobnicate/><add image="no_such_picture"/><add-label text="x" font="no_such_font"/>
            <sound name="no_such_sound"/><call animation="no_such_script"/><show id="no_such_object"/>
          </loop>
          <add image="createdby" id="logo"/><add-label text="x" lookup="false" font="menu"/>
          <sound name="whoosh"/><hide id="logo"/><wiggle id="logo"/>
          <add-grid id="grid_picture"/><change id="grid_picture" property="y" end="0" time="5"/>
          <do action="done"/>
        </animation>)x";
    const std::string expected[] = {
        "no image 'GnTile'",          "unknown command 'frobnicate'", "no image 'no_such_picture'",
        "no font 'no_such_font'",     "no sound 'no_such_sound'",     "no script 'no_such_script'",
        "no object named 'no_such_object'", "unknown command 'wiggle'",
    };
    int status = -1;
    const std::string out = run(withGameData(library) + "main --ticks 5", &status);
    EXPECT_EQ(status, 0);
    // The script goes on past every problem, as in the game.
    EXPECT_EQ(out, "0 sound whoosh\n0 do done\n0 finished\n");
    for (const std::string& problem : expected) {
        const std::string line = "script 'main': " + problem + "\n";
        const std::size_t at = errors_.find(line);
        EXPECT_NE(at, std::string::npos) << problem << "\n" << errors_;
        EXPECT_EQ(errors_.find(line, at + 1), std::string::npos) << "reported twice: " << problem;
    }
    // Names that resolve, and the game screens' commands and their objects, are not reported.
    for (const char* quiet : {"createdby", "'menu'", "whoosh", "logo", "add-grid", "grid_picture"})
        EXPECT_EQ(errors_.find(quiet), std::string::npos) << quiet << "\n" << errors_;

    // A variable given on the command line makes the composed name; only
    // unknown commands are reported when asked.
    run(withGameData(library) + "main --ticks 5 --var n 5", &status);
    EXPECT_EQ(errors_.find("GnTile"), std::string::npos) << errors_;
    EXPECT_EQ(errors_.find("G5Tile"), std::string::npos) << errors_;
    run(withGameData(library) + "main --ticks 5 --only-commands", &status);
    EXPECT_EQ(errors_,
              "tilvora-tool anim: script 'main': unknown command 'frobnicate'\n"
              "tilvora-tool anim: script 'main': unknown command 'wiggle'\n");
}

TEST_F(AnimTool, hostsTheScriptInEachMenuClassWithItsActionsAndItsRemoval)
{
    const std::string library = R"x(
        <animation name="menu_script"><do action="hello" parameter="1"/><pause time="3"/><do action="close"/></animation>
        <animation name="confirm_script"><pause time="2"/><do action="ok"/></animation>
        <animation name="notice_script"><do action="shown" parameter="title"/><do action="text" parameter="text"/></animation>
        <animation name="popup_outro"><pause time="4"/></animation>)x";
    int status = -1;
    // A plain menu hears its actions; nothing closes it.
    std::string out = run(withOwnLibrary(library) + "menu_script --menu Menu --ticks 10", &status);
    EXPECT_EQ(status, 0) << errors_;
    EXPECT_EQ(out, "0 action hello 1\n2 action close\n2 finished\n");

    // A dialog closes on "close": its outro runs, then it is removed.
    out = run(withOwnLibrary(library) + "menu_script --menu DialogMenu --ticks 12 --vars", &status);
    EXPECT_EQ(status, 0) << errors_;
    EXPECT_EQ(out, "0 action hello 1\n2 action close\n2 finished\n5 complete\n5 removed\n");

    // A confirmation's "ok" closes it at once without an outro script.
    out = run(withOwnLibrary("<animation name=\"confirm_script\"><pause time=\"2\"/><do action=\"ok\"/></animation>") +
                  "confirm_script --menu ConfirmMenu --ticks 5",
              &status);
    EXPECT_EQ(out, "1 action ok\n1 complete\n1 removed\n1 finished\n");

    // A notice takes its texts from the localisation of its name.
    out = run(withOwnLibrary(library) + "notice_script --menu NoticeMenu no_such_notice --ticks 2 --vars", &status);
    EXPECT_EQ(status, 0) << errors_;
    EXPECT_NE(out.find("0 action shown\n"), std::string::npos) << out;
    EXPECT_NE(out.find("var text string \n"), std::string::npos) << out;
    EXPECT_NE(out.find("var text_font string menu\n"), std::string::npos) << out;

    run(withOwnLibrary(library) + "menu_script --menu Window", &status);
    EXPECT_EQ(status, 2);
}


TEST_F(AnimTool, typingGoesToTheFocusedMenuAndPrintsOnlyTheScriptsEvents)
{
    const std::string library = R"x(
        <animation name="main"><do action="start"/><pause time="4"/><do action="later"/><persist/></animation>
        <animation name="closing"><pause time="2"/><do action="close"/></animation>
        <animation name="popup_outro"><pause time="2"/></animation>)x";
    struct Case {
        const char* arguments;
        const char* out;
        bool reported;  // "no widget has the focus" on standard error
    };
    const Case cases[] = {
        // A menu takes the focus: the characters and Enter reach it and add nothing to the events.
        {"main --menu Menu --ticks 8 --type 2 'ab\\ncd' --type 2 'e f'", "0 action start\n3 action later\n3 persist\n", false},
        {"main --menu DialogMenu --ticks 8 --type 0 x --type 8 '\\n'", "0 action start\n3 action later\n3 persist\n", false},
        // The bare script object takes no focus: said on standard error, the run goes on.
        {"main --ticks 8 --type 3 abc", "0 do start\n3 do later\n3 persist\n", true},
        // Nothing is left to type into once the dialog has closed.
        {"closing --menu DialogMenu --ticks 8 --type 6 abc", "1 action close\n1 finished\n2 complete\n2 removed\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        int status = -1;
        EXPECT_EQ(run(withOwnLibrary(library) + c.arguments, &status), c.out);
        EXPECT_EQ(status, 0) << errors_;
        EXPECT_EQ(errors_.find("--type: no widget has the focus") != std::string::npos, c.reported) << errors_;
    }
    // A tick that is not a count, or no text: the usage.
    for (const char* bad : {"main --menu Menu --type soon abc", "main --menu Menu --type 1"}) {
        int status = -1;
        EXPECT_EQ(run(withOwnLibrary(library) + bad, &status), "") << bad;
        EXPECT_EQ(status, 2) << bad;
    }
}

}  // namespace
