// The main of a benchmark that draws with Qt: a GUI application on the offscreen platform (unless
// QT_QPA_PLATFORM names another), numbers in the "C" format, then the benchmarks and the lines of
// their goals (Goals.h).
#pragma once

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "bench/support/Goals.h"

#include <clocale>
#include <cstdlib>

namespace benchsupport {

inline int RunQtBenchmarks(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}

}  // namespace benchsupport
