/* A stand-in for the system's password-check module, built for the tests only: the answer
   comes from the environment variable TEST_PASSWORD_ANSWER, and each call is counted in
   the file named by TEST_PASSWORD_LOG (one line per call, the window id). */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

int32_t VerifyScreenSavePwd(uint32_t window) {
    const char* log = getenv("TEST_PASSWORD_LOG");
    if (log) {
        FILE* f = fopen(log, "a");
        if (f) {
            fprintf(f, "%u\n", window);
            fclose(f);
        }
    }
    const char* answer = getenv("TEST_PASSWORD_ANSWER");
    return answer ? atoi(answer) : 1;
}
