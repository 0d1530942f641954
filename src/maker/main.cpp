/*
 * Starts the maker application by passing the arguments to RunMaker.
 */
#include "maker/MakerWindow.h"

#include <QApplication>

int main(int argc, char** argv) {
    return RunMaker(argc, argv);
}
