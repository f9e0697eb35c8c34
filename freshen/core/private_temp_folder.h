#pragma once

#include <string>

namespace freshen {

/// The wizard's own temporary folder: made under the user's temporary folder when the object
/// is created, reachable by this user only, and removed with everything in it when the object
/// goes. The shared /tmp would let another user plant a "freshen.xml" for the wizard to read;
/// a folder of our own cannot hold anything that we did not put there. A process ended with
/// exit() skips the removal, so the object belongs where the program returns from main.
class PrivateTempFolder
{
public:
    PrivateTempFolder();
    ~PrivateTempFolder();
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

    /// The folder, ending in "/", for TIniRec::TempFolder; empty when it could not be made
    /// (then every download fails instead of writing elsewhere).
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace freshen
