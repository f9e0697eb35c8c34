#include "freshen/core/silent_command.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(SilentCommand, NamesTheRunsOwnSwitchesOrTheDefaultsAndQuotesWhatAShellWouldSplit)
{
    freshen::TIniRec defaults;
    defaults.AppName = "Freshen";
    defaults.Version = "1.2.3";
    defaults.PadFile = "http://maker.example/freshen/freshen.xml";
    struct Case
    {
        std::vector<std::string> parameters;
        const char* command;
    };
    const Case cases[] = {
        {{}, "freshen -s -a=Freshen -v=1.2.3 -p=http://maker.example/freshen/freshen.xml"},
        {{"-a=Tool", "-v=1.0", "-p=http://x.example/p.xml"},
         "freshen -s -a=Tool -v=1.0 -p=http://x.example/p.xml"},
        {{"-f:my app.ini", "-SILENT"}, "freshen -s '-f:my app.ini'"},
        {{"-a=Bob's $HOME `tool`"}, "freshen -s '-a=Bob'\\''s $HOME `tool`'"},
        {{"-r=a;b|c&d"}, "freshen -s '-r=a;b|c&d'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(freshen::SilentCommand(c.parameters, defaults), c.command);
}

} // namespace
