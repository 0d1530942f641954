// A private folder for a fuzz target's files under $TMPDIR (else /tmp), removed with the
// files named here when the run ends (libFuzzer ends through exit). Point TMPDIR at a tmpfs
// (/dev/shm) so that no input waits for a disk.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

class TFuzzFolder {
public:
    explicit TFuzzFolder(std::initializer_list<const char*> files)
        : FFiles(files.begin(), files.end()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/imagesaver-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        FPath = pattern;
    }
    ~TFuzzFolder() {
        for (const std::string& name : FFiles) std::remove(File(name.c_str()).c_str());
        rmdir(FPath.c_str());
    }
    std::string File(const char* name) const { return FPath + '/' + name; }

private:
    std::string FPath;
    std::vector<std::string> FFiles; // the names, kept (an initializer list would dangle)
};
