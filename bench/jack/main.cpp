// The JACK benchmarks' program. Started with `--idle-child KIND` it is one of the idle
// benchmark's children instead; with the desktop built it makes the QApplication the
// start-up benchmark needs, on the offscreen platform unless told otherwise.
#include <benchmark/benchmark.h>

#include <string>

#include "JackBench.h"

#ifdef ZELVO_JACK_BENCH_DESKTOP
#include <QApplication>
#endif

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == zelvo::test::kIdleChildFlag)
        return zelvo::test::RunIdleChild(argv[2]);
#ifdef ZELVO_JACK_BENCH_DESKTOP
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
