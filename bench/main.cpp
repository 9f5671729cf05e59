/*
 * Runs the selected Google Benchmark cases after setting the time zone and buffer handling as the
 * program does.
 */
#include "platform/memory.h"
#include "platform/timezone.h"

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    // As the program does.
    platform::pinLocalTimeZone();
    platform::keepLargeBuffers();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
