// tilvora-tool pak: create, list, extract and read pack files.
#include "ToolCommands.h"

#include "files/Pack.h"
#include "files/PakInterface.h"
#include "files/PakWriter.h"
#include "platform/FileSystem.h"

#include <cstdio>

using namespace tilvora;

namespace {

// Dispatches on the first argument to one of four verbs; the argument counts tested in each
// include the verb itself. Creating hands a folder to the pack writer, while the three reading
// verbs open the named pack in a PakInterface of their own and work from its catalogue. Entry
// bytes are stored XORed with kPackKey, which extract and cat undo byte by byte. Usage errors
// return 2, other reported failures 1.
int create(const std::vector<std::string>& args)
{
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: tilvora-tool pak create OUT.pak DIR\n");
        return 2;
    }
    std::string error;
    if (!PackFolder(args[1], args[2], error)) {
        std::fprintf(stderr, "pak create: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

bool openPack(PakInterface& pak, const std::string& path)
{
    if (pak.AddPack(path))
        return true;
    std::fprintf(stderr, "pak: %s is not a readable pack\n", path.c_str());
    return false;
}

// Packed entries in directory order would need the raw directory; the
// catalogue order (by key) is what lookups see, so that is what we list.
template <typename Visit>
void forEachEntry(const PakInterface& pak, const std::string& packPath, Visit visit)
{
    // The record that starts at 0 under the pack's own path is the pack file itself rather than an
    // entry, so it is passed over.
    for (const auto& [key, record] : pak.Catalogue())
        if (record.start != 0 || record.name != packPath)
            visit(record);
}

int list(const std::vector<std::string>& args)
{
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: tilvora-tool pak list PAK\n");
        return 2;
    }
    PakInterface pak;
    if (!openPack(pak, args[1]))
        return 1;
    forEachEntry(pak, args[1], [](const PakRecord& record) {
        std::printf("%10llu %s\n", static_cast<unsigned long long>(record.size), record.name.c_str());
    });
    return 0;
}

// A stored name becomes a path below the target folder; names that would
// leave it (absolute, "..") are refused.
bool safeRelativePath(const std::string& stored, std::string& out)
{
    out.clear();
    std::string part;
    // Closes one path part: empty parts and . add nothing, .. fails, and others are joined with a
    // slash. So images\.\a.png becomes images/a.png.
    auto flush = [&]() {
        if (part.empty() || part == ".")
            return true;
        // Refused even where the path would stay inside the folder, as in a/../b.
        if (part == "..")
            return false;
        out += out.empty() ? part : "/" + part;
        part.clear();
        return true;
    };
    if (!stored.empty() && (stored[0] == '\\' || stored[0] == '/'))
        return false;
    for (char c : stored) {
        if (c == '\\' || c == '/') {
            if (!flush())
                return false;
            // After . the lambda returns without clearing, and the next part would otherwise begin
            // with that dot.
            part.clear();
        } else {
            part += c;
        }
    }
    // The last part has no separator after it, so it is flushed here. A name that leaves nothing,
    // such as . alone, is refused.
    return flush() && !out.empty();
}

int extract(const std::vector<std::string>& args)
{
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: tilvora-tool pak extract PAK DIR\n");
        return 2;
    }
    PakInterface pak;
    if (!openPack(pak, args[1]))
        return 1;
    int failures = 0;
    // A refused or unwritable entry does not stop the others; it is counted, and a count above
    // zero makes the exit status 1.
    forEachEntry(pak, args[1], [&](const PakRecord& record) {
        std::string relative;
        if (!safeRelativePath(record.name, relative)) {
            std::fprintf(stderr, "pak extract: refusing entry name %s\n", record.name.c_str());
            ++failures;
            return;
        }
        std::string target = args[2] + "/" + relative;
        // There is always a slash to find, because target joins folder and name with one;
        // out/images/a.png creates out/images.
        std::size_t slash = target.rfind('/');
        MakeDirectories(target.substr(0, slash));
        std::FILE* out = std::fopen(target.c_str(), "wb");
        if (!out) {
            std::fprintf(stderr, "pak extract: cannot write %s\n", target.c_str());
            ++failures;
            return;
        }
        const std::uint8_t* data = record.collection->data + record.start;
        for (std::uint64_t i = 0; i < record.size; ++i)
            std::fputc(data[i] ^ kPackKey, out);
        std::fclose(out);
        // Set after the close, since writing out buffered data would change the time again.
        SetFileTime(target, record.fileTime);
    });
    return failures == 0 ? 0 : 1;
}

int cat(const std::vector<std::string>& args)
{
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: tilvora-tool pak cat PAK NAME\n");
        return 2;
    }
    PakInterface pak;
    if (!openPack(pak, args[1]))
        return 1;
    // The catalogue is keyed by normalized names, so the argument must be normalized the same way
    // to match.
    auto it = pak.Catalogue().find(PakInterface::NormalizeName(args[2]));
    if (it == pak.Catalogue().end()) {
        std::fprintf(stderr, "pak cat: no entry %s\n", args[2].c_str());
        return 1;
    }
    const PakRecord& record = it->second;
    std::vector<std::uint8_t> bytes(record.size);
    for (std::uint64_t i = 0; i < record.size; ++i)
        bytes[i] = record.collection->data[record.start + i] ^ kPackKey;
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    return 0;
}

int run(const std::vector<std::string>& args)
{
    std::string verb = args.empty() ? "" : args[0];
    if (verb == "create") return create(args);
    if (verb == "list") return list(args);
    if (verb == "extract") return extract(args);
    if (verb == "cat") return cat(args);
    std::fprintf(stderr, "usage: tilvora-tool pak create|list|extract|cat ...\n");
    return 2;
}

tool::CommandRegistration registration({"pak", "pak create OUT.pak DIR | list PAK | extract PAK DIR | cat PAK NAME", run});

}  // namespace
