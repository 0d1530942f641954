/* A module in the password module's place that lacks its export. */
int SomethingElse(void) {
    return 0;
}
