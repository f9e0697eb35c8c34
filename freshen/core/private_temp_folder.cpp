/*
 * Ties a temporary folder to the life of one object; the destructor removes nothing when none was
 * made.
 */
#include "freshen/core/private_temp_folder.h"

#include "common/platform/safe_files.h"

namespace freshen {

PrivateTempFolder::PrivateTempFolder() : m_path(platform::MakePrivateTempFolder("freshen-"))
{
}

PrivateTempFolder::~PrivateTempFolder()
{
    if (!m_path.empty())
        platform::RemoveFolderTree(m_path);
}

} // namespace freshen
