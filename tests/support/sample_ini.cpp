/*
 * Builds a large INI text in memory: one settings section, then numbered profiles whose headers
 * come from the same name function that callers can use.
 */
#include "tests/support/sample_ini.h"

#include <cstdio>

namespace testsupport {

std::string SampleProfileName(int i)
{
    // Padding to four digits turns 7 into "Profile 0007", so names sort as text in number order up
    // to 9999.
    char name[32];
    std::snprintf(name, sizeof name, "Profile %04d", i);
    return name;
}

std::string LargeLanscoutIni()
{
    std::string ini = "[settings]\nLoadWithWindows=1\nStayInMemory=1\nRepeatMinutes=15\n"
                      "HideBatch=1\nShowIcon=1\nDefaultEditor=notepad.exe\n"
                      "DefaultExecDir=/opt/lanscout/\n";
    for (int i = 0; i < kLargeProfileCount; ++i) {
        const std::string n = std::to_string(i);
        ini += '[';
        ini += SampleProfileName(i) + "]\nHostName=host-" + n + ".lan\nExecute=/opt/run-" + n
               + ".sh\nParameters=--quiet --id " + n
               + "\nDoIfFound=1\nOnceAday=0\nNumberOfDays=1\nLastRunDate=01/02/24\n";
    }
    return ini;
}

} // namespace testsupport
