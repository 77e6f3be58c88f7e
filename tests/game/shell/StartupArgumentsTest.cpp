// The command line of the start-up: "-pid" and its number, "-update", and
// the arguments of a restart.
#include "game/shell/StartupArguments.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// Runs the parser on a command line given without the program name. The argv pointers lead into
// the strings of args, which is taken by value and so outlives the call.
StartupArguments Parse(std::vector<std::string> args)
{
    // The name goes in before any pointer is taken, since an insertion moves the strings and would
    // leave earlier pointers dangling.
    args.insert(args.begin(), "miraveth");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // As in main, a null closes the array but is not counted: {"-pid"} gives a count of 2 with
    // argv[2] null.
    argv.push_back(nullptr);
    return ParseStartupArguments(static_cast<int>(args.size()), argv.data());
}

TEST(StartupArguments, PidIsTheFirstPidWithANextArgumentWhenThatIsANumber)
{
    // The first "-pid" with an argument after it settles the result, even when that argument is no
    // number: in "-pid -pid 8" the second "-pid" is taken as the value, fails, and the 8 is not
    // tried. Numbers beyond 64 bits are refused, not clamped, and a refused pid stays 0.
    const struct {
        std::vector<std::string> args;
        bool hasPid;
        int64_t pid;
    } cases[] = {
        {{}, false, 0},
        {{"-pid", "1234"}, true, 1234},
        {{"-pid"}, false, 0},
        {{"-pid", ""}, false, 0},
        {{"-pid", "12a"}, false, 0},
        {{"-pid", " 12"}, false, 0},
        {{"-pid", "+12"}, false, 0},
        {{"-pid", "-3"}, true, -3},
        {{"-pid", "-"}, false, 0},
        {{"-pid", "0"}, true, 0},
        {{"-pid", "9223372036854775807"}, true, INT64_MAX},
        {{"-pid", "9223372036854775808"}, false, 0},
        {{"-pid", "-9223372036854775808"}, true, INT64_MIN},
        {{"-pid", "-9223372036854775809"}, false, 0},
        {{"-pid", "99999999999999999999999"}, false, 0},
        {{"-pid", "7", "-pid", "8"}, true, 7},
        {{"-pid", "x", "-pid", "8"}, false, 0},
        {{"-pid", "-pid", "8"}, false, 0},
        {{"x", "-pid", "5"}, true, 5},
        {{"-PID", "5"}, false, 0},
        {{"-pid=5"}, false, 0},
    };
    for (const auto& c : cases) {
        const StartupArguments a = Parse(c.args);
        // Brackets keep empty and blank arguments visible in a failure message, as in "[-pid][
        // 12]".
        std::string shown;
        for (const std::string& s : c.args)
            shown += "[" + s + "]";
        EXPECT_EQ(a.hasPid, c.hasPid) << shown;
        EXPECT_EQ(a.pid, c.pid) << shown;
    }
}

TEST(StartupArguments, UpdateIsAnyArgumentAfterTheProgramNameComparedExactly)
{
    EXPECT_TRUE(Parse({"-update"}).update);
    EXPECT_TRUE(Parse({"-pid", "5", "-update"}).update);
    // The flag counts even where the pid's number would stand.
    EXPECT_TRUE(Parse({"-pid", "-update"}).update);
    EXPECT_FALSE(Parse({"-Update"}).update);
    EXPECT_FALSE(Parse({"-update "}).update);
    EXPECT_FALSE(Parse({}).update);
    // The program's own name is never an option.
    std::string self = "-update";
    // Built by hand, because Parse would put its own program name first.
    char* argv[] = {self.data(), nullptr};
    EXPECT_FALSE(ParseStartupArguments(1, argv).update);
}

TEST(StartupArguments, AFailedUpdaterRestartsOnlyAnInstanceNotStartedForTheUpdate)
{
    // A first argument of false stands for the failed updater; only then does the second decide
    // between restarting and going on.
    EXPECT_EQ(ChooseRestart(true, false), RestartChoice::None);
    EXPECT_EQ(ChooseRestart(true, true), RestartChoice::Relaunch);
    EXPECT_EQ(ChooseRestart(false, false), RestartChoice::RestartForUpdate);
    // The restarted instance fails the same way: it must not restart again.
    EXPECT_EQ(ChooseRestart(false, true), RestartChoice::GoOnWithoutUpdate);
}

TEST(StartupArguments, RestartsCarryThisProcessAndTheUpdateFlag)
{
    EXPECT_EQ(RestartArguments(4321, true), (std::vector<std::string>{"-pid", "4321", "-update"}));
    EXPECT_EQ(RestartArguments(7, false), (std::vector<std::string>{"-pid", "7"}));
}

}  // namespace
