// The libraries under src/ stand in layers: each may include the headers of the libraries
// below it, never of one beside or above it (which would make its users link that one too,
// and sooner or later form a cycle).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each library folder and the ones directly below it; those below them are below it too.
const std::map<std::string, std::vector<std::string>> kLayers = {
    {"platform", {}},
    {"mpegdll", {"platform"}},
    {"settings", {"platform"}},
    {"transition", {"settings"}},
    {"music", {"settings", "mpegdll"}},
    {"show", {"transition", "music"}},
    {"dialog", {"settings"}},
    {"install", {"settings", "transition"}},
    {"app", {"show", "dialog"}},
    {"maker", {"show", "dialog", "install", "idle"}},
    {"idle", {"install"}},
};

void AddBelow(const std::string& library, std::set<std::string>& below) {
    for (const std::string& lower : kLayers.at(library))
        if (below.insert(lower).second) AddBelow(lower, below);
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(LibraryLayersTest, EachLibraryIncludesItselfAndTheOnesBelowOnly) {
    const fs::path src(IMAGESAVER_SOURCE_DIR);
    const std::regex include(R"re(#include\s+"([a-z]+)/[^"]+")re");
    std::set<std::string> seen;
    for (const fs::directory_entry& folder : fs::directory_iterator(src)) {
        if (!folder.is_directory()) continue;
        const std::string library = folder.path().filename().string();
        ASSERT_TRUE(kLayers.contains(library)) << library << " has no layer";
        seen.insert(library);
        std::set<std::string> allowed{library};
        AddBelow(library, allowed);
        for (const fs::directory_entry& file : fs::directory_iterator(folder.path())) {
            const std::string text = ReadAll(file.path());
            for (std::sregex_iterator m(text.begin(), text.end(), include), end; m != end; ++m)
                EXPECT_TRUE(allowed.contains((*m)[1].str()))
                    << file.path().filename().string() << ": " << m->str();
        }
    }
    EXPECT_EQ(seen.size(), kLayers.size()) << "a layer names a folder that is gone";
}
