/*
 * Builds throwaway network namespaces by running the ip tool through the shell. The first
 * failure's reason stays in m_skipReason; from then on Add makes nothing and Check returns false,
 * so a test can run its whole setup and ask once at the end. The destructor deletes the namespaces
 * that Add recorded.
 */
#include "tests/support/netns.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace testsupport {

bool RunQuiet(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

Namespaces::Namespaces()
{
    if (geteuid() != 0)
        m_skipReason = "making network namespaces needs root";
}

Namespaces::~Namespaces()
{
    // Removing a namespace removes its ends of veth pairs, and with them the other ends.
    for (const std::string& name : m_names) {
        RunQuiet("ip netns del " + name);
        std::error_code ignored;
        std::filesystem::remove_all("/etc/netns/" + name, ignored);
    }
}

std::string Namespaces::Add(const std::string& tag)
{
    if (!m_skipReason.empty())
        return {};
    // The process id keeps test processes running side by side apart: tag "a" in process 4321
    // gives "lsc-a4321". Reusing a tag within one process gives the same name, which ip refuses.
    const std::string name = "lsc-" + tag + std::to_string(getpid());
    if (!RunQuiet("ip netns add " + name)) {
        m_skipReason = "ip netns add failed (no iproute2, or no right to make namespaces)";
        return {};
    }
    m_names.push_back(name);
    RunQuiet("ip -n " + name + " link set lo up");
    return name;
}

void Namespaces::EtcFile(const std::string& ns, const std::string& name, const std::string& content)
{
    std::filesystem::create_directories("/etc/netns/" + ns);
    std::ofstream("/etc/netns/" + ns + "/" + name) << content;
}

bool Namespaces::WaitForAnswer(const std::string& ns, const std::string& address)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (RunQuiet("ip netns exec " + ns + " ping -n -c 1 -W 1 " + address))
            return true;
    }
    return false;
}

bool Namespaces::Check(bool built, const std::string& reason)
{
    if (!built && m_skipReason.empty())
        m_skipReason = reason;
    return m_skipReason.empty();
}

} // namespace testsupport
