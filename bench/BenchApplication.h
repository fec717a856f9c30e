#pragma once
// The application object of a benchmark program: made on first use and kept
// until the process ends. A QApplication destroyed by an exit handler runs
// after some of the toolkit's own globals are gone and crashes the run at its
// very end, after every figure was printed.

#include <QApplication>

inline QApplication& BenchApplication()
{
    static QApplication* app = [] {
        static int argc = 1;
        static char name[] = "orvela-bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}
