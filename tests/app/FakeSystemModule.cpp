// Test stand-ins for the password modules of the system folder. Each call is appended to
// the file named by $FAKE_MODULE_LOG; the results are fixed so a test can tell them apart.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
void Log(const char* format, const char* text, uint32_t a, uint32_t b, uint32_t c) {
    const char* path = std::getenv("FAKE_MODULE_LOG");
    if (!path) return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, format, text, a, b, c);
        std::fclose(f);
    }
}
} // namespace

#ifdef FAKE_MODULE_mpr
extern "C" __attribute__((visibility("default"))) int32_t
PwdChangePasswordA(const char* registryKeyName, uint32_t parentWindow, uint32_t reserved1,
                   uint32_t reserved2) {
    Log("PwdChangePasswordA %s %u %u %u\n", registryKeyName, parentWindow, reserved1, reserved2);
    return 77;
}
#endif

#ifdef FAKE_MODULE_password
extern "C" __attribute__((visibility("default"))) int32_t VerifyScreenSavePwd(uint32_t window) {
    Log("VerifyScreenSavePwd %s%u\n", "", window, 0, 0);
    return 1;
}
#endif
