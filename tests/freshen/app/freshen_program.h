#pragma once

#include "tests/support/http_server.h"
#include "tests/support/temp_world.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace freshentest {

/// How a run of the program ended: its exit code (-1 when it was killed), its standard error
/// and how long it took.
struct ProgramRun
{
    int exitCode = -1;
    std::string err;
    std::chrono::milliseconds took{0};
};

/// Runs the loopback copy of the program without a display and with `tmp` as its TMPDIR, as
/// cron or a script would, with the `extra` variables ("NAME=value") added. A run that outlasts
/// `limit` is killed (exit code -1).
ProgramRun RunFreshen(const std::vector<std::string>& arguments, const std::string& tmp,
                      std::chrono::seconds limit = std::chrono::seconds{60},
                      const std::vector<std::string>& extra = {});

// The hosts the program was built with: the maker's site answers the probe, the archive's
// port stays closed.
class FreshenProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_tmp);
        try {
            m_maker.emplace(FRESHEN_TEST_MAKER_PORT);
        } catch (const std::exception& error) {
            GTEST_SKIP() << "the fixed test port is taken (" << error.what() << ")";
        }
    }

    std::string PadUrl() const { return m_maker->Url("/pad.xml"); }
    ProgramRun Silent(const std::string& version, const std::string& pad,
                      std::chrono::seconds limit = std::chrono::seconds{60})
    {
        return RunFreshen({"-a=Tool", "-v=" + version, "-p=" + pad, "-s"}, m_tmp, limit);
    }
    // What the program left in TMPDIR.
    std::string TmpListing() const
    {
        std::string names;
        for (const auto& entry : std::filesystem::directory_iterator(m_tmp))
            names += entry.path().filename().string() + " ";
        return names;
    }

    testsupport::TempDir m_root;
    std::string m_tmp = m_root / "tmp";
    std::optional<testsupport::HttpServer> m_maker;
};

} // namespace freshentest
