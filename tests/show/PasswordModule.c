/* A stand-in for the system's password-check module, built for the tests only: the answer
   comes from the environment variable TEST_PASSWORD_ANSWER, and each call is counted in
   the file named by TEST_PASSWORD_LOG (one line per call, the window id). While it "shows
   its dialog" it calls TestPasswordDialogInput of the test program when there is one, which
   sends input as a user typing into the dialog would. */
#define _GNU_SOURCE
#include <dlfcn.h>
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
    void (*input)(void) = (void (*)(void))dlsym(RTLD_DEFAULT, "TestPasswordDialogInput");
    if (input) input();
    const char* answer = getenv("TEST_PASSWORD_ANSWER");
    return answer ? atoi(answer) : 1;
}
