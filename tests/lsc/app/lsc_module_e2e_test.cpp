// The program carries no window code: it loads the window's module, found from its own
// folder, only when it opens the window. Each test runs a copy of the program in a folder of
// its own, with or without a module beside it.

#include "tests/lsc/app/lsc_runner.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

namespace fs = std::filesystem;
using lsctest::LscWorld;

class LscModule : public ::testing::Test
{
protected:
    LscModule()
    {
        fs::create_directories(Program().parent_path());
        fs::copy_file(LSC_BINARY, Program());
    }

    fs::path Program() const { return fs::path(world.Root()) / "moved" / "bin" / "lsc"; }
    fs::path ModulePlace() const
    {
        return (Program().parent_path() / LSC_WINDOW_MODULE_FROM_BINDIR).lexically_normal();
    }
    void PutModule(const fs::path& from) const
    {
        fs::create_directories(ModulePlace().parent_path());
        fs::copy_file(from, ModulePlace());
    }
    lsctest::RunResult OpenWindow() const
    {
        return world.RunCopy(Program(), {}, {{"QT_QPA_PLATFORM", "offscreen"}});
    }

    LscWorld world;
};

TEST_F(LscModule, RunsWithoutAWindowNeedNoModule)
{
    world.WriteIni("[Settings]\nStayInMemory=0\n");
    const lsctest::RunResult version = world.RunCopy(Program(), {"--version"});
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_EQ(version.out, "lsc " LANSCOUT_VERSION "\n");

    const lsctest::RunResult scan = world.RunCopy(Program(), {"/execute"});
    EXPECT_EQ(scan.exitCode, 0) << scan.err;
    EXPECT_EQ(scan.err, "");
}

TEST_F(LscModule, TheProgramMapsNoQtLibraryBeforeItsWindow)
{
    // The dynamic loader only lists what it would map for the program, and ends.
    const lsctest::RunResult listing =
        world.RunCopy(Program(), {"--version"}, {{"LD_TRACE_LOADED_OBJECTS", "1"}});
    ASSERT_EQ(listing.exitCode, 0) << listing.err;
    EXPECT_NE(listing.out.find("libc.so"), std::string::npos) << listing.out;
    EXPECT_EQ(listing.out.find("Qt"), std::string::npos) << listing.out;
}

TEST_F(LscModule, AMissingOrUnfitModuleIsToldAndEndsTheProgram)
{
    struct Case
    {
        const char* what;
        std::string module; ///< copied to the module's place; empty: no module at all
        const char* reason; ///< part of the loader's reason
    };
    const std::string notAModule = world.Root() + "/not-a-module";
    std::ofstream(notAModule) << std::string(200, '#') << "\n";
    const Case cases[] = {
        {"no module", "", "No such file or directory"},
        {"a text file", notAModule, "invalid ELF header"},
        // A real shared object without the window's entry.
        {"another library", LSC_OTHER_SHARED_OBJECT, "LanscoutRunWindow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(ModulePlace().parent_path());
        if (!c.module.empty())
            PutModule(c.module);
        const lsctest::RunResult result = OpenWindow();
        EXPECT_EQ(result.exitCode, 1);
        const std::string start =
            "lsc: the main window is not installed: " + ModulePlace().string() + ": ";
        EXPECT_EQ(result.err.substr(0, start.size()), start) << result.err;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
        EXPECT_EQ(result.err.back(), '\n');
    }
}

TEST_F(LscModule, AMovedInstallationOpensItsOwnWindow)
{
    PutModule(LSC_WINDOW_MODULE);
    // The window runs until it is closed; a module that cannot serve ends the program at once
    // with 1, so a program still running after a few seconds has opened its window.
    const lsctest::RunResult result = world.RunCopy(
        Program(), {}, {{"QT_QPA_PLATFORM", "offscreen"}}, {"/usr/bin/timeout", "-s", "TERM", "5"});
    EXPECT_EQ(result.exitCode, 124) << result.err;
    EXPECT_EQ(result.err.find("not installed"), std::string::npos) << result.err;
}

} // namespace
