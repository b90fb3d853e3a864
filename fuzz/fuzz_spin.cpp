// Not a reader: the target the tests of scripts/fuzz itself replay inputs of. An input "<n>"
// works n seconds of CPU time and ends; an input "forever" works without end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.rfind("forever", 0) == 0)
        for (volatile unsigned long turns = 0;; turns = turns + 1) {
        }
    const double seconds = std::strtod(text.c_str(), nullptr);
    const std::clock_t end = std::clock() + static_cast<std::clock_t>(seconds * CLOCKS_PER_SEC);
    while (std::clock() < end) {
    }
    return 0;
}
