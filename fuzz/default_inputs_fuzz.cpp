// The default bindings asset: any text is read (and its names checked) or refused with a DataError.
#include <cstdint>
#include <string_view>

#include "input/default_inputs_values.h"
#include "platform/core/data_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const DefaultInputsValues asset =
            parseDefaultInputsValues(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json");
        (void)checkDefaultInputsValues(asset);
    } catch (const pr::DataError&) {
    }
    return 0;
}
