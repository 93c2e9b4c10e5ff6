// Car files: any text is read as car definitions or refused with a DataError.
#include <cstdint>
#include <string_view>

#include "content/car_templates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        (void)parseCarDefs(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json");
    } catch (const pr::DataError&) {
    }
    return 0;
}
