#pragma once

#include "tests/support/temp_world.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace testsupport {

/// For a test that needs file permissions to hold. True when this process is bound by them (an
/// ordinary user, or the child started here), so the caller runs the test's body. As root,
/// which ignores them, the current test runs again in a child process that lost the right to
/// override them; its outcome becomes this test's, and the caller returns at once.
inline bool RunsWithFilePermissions()
{
    constexpr const char* kChildFlag = "LANSCOUT_TEST_WITHOUT_DAC_OVERRIDE";
    if (!BypassesFilePermissions() || std::getenv(kChildFlag) != nullptr)
        return true;
    if (!std::filesystem::exists("/usr/bin/setpriv")) {
        ADD_FAILURE() << "running as root and setpriv is missing: permissions cannot be tested";
        return false;
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string(test->test_suite_name()) + "." + test->name();
    const TempDir out;
    const std::string log = out / "child.log";
    // Without the override, fontconfig loses a few bytes on an error path of its own, which the
    // leak checker of a sanitizer build would report as the child's failure.
    const std::string suppressions = out / "lsan.supp";
    WriteWholeFile(suppressions, "leak:libfontconfig.so\n");
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = std::string(kChildFlag) + "=1 LSAN_OPTIONS=suppressions='"
                                + suppressions + "' /usr/bin/setpriv"
                                + " --bounding-set=-dac_override,-dac_read_search -- '" + self
                                + "' '--gtest_filter=" + filter + "' > '" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    const std::string output = ReadWholeFile(log);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    return false;
}

} // namespace testsupport
