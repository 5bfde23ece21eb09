// The system clipboard as 8-bit text. Without a video session (tests, tools)
// a clipboard of the process's own stands in.
#pragma once

#include <string>

namespace tilvora {

std::string GetClipboardText();
void SetClipboardText(const std::string& text);

}  // namespace tilvora
