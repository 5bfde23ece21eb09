// Versions of the decoders the mixer streams through.
#include "audio/LibraryVersions.h"

#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>
#include <vorbis/codec.h>

namespace tilvora {

std::vector<std::pair<std::string, std::string>> DecoderLibraryVersions()
{
    std::vector<std::pair<std::string, std::string>> versions;
    const char* vorbis = vorbis_version_string();
    versions.emplace_back("Vorbis", vorbis ? vorbis : "");
    // This mpg123 names no release at run time; its interface level stands in.
    versions.emplace_back("mpg123", "API " + std::to_string(MPG123_API_VERSION));
    std::string openmpt;
    if (const char* text = openmpt_get_string("library_version")) {
        openmpt = text;
        openmpt_free_string(text);
    }
    versions.emplace_back("OpenMPT", openmpt);
    return versions;
}

}  // namespace tilvora
