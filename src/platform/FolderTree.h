// Removing a whole folder tree without following symbolic links.
#pragma once

#include <string>

namespace tilvora {

// Removes the folder and everything below it. A symbolic link met anywhere
// is unlinked itself; its target is never entered. When path itself is a
// symbolic link or not a folder, nothing is removed and the answer is false.
// An entry that cannot be removed does not stop the others; the answer is
// true when the folder itself is gone.
bool RemoveFolderTreeNoFollow(const std::string& path);

}  // namespace tilvora
