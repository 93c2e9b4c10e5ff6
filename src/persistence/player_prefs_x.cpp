/*
 * Stores float and 3-vector arrays in string preferences as Base64 text of one type byte followed
 * by four bytes per float, least significant first. Setters run EncodeBytes on a flat list of
 * floats and hand the bytes to SaveBytes; getters go through GetValue, which checks size and type
 * before DecodeFloats. A new Codec per call carries the cursor, so calls share no state. Failures
 * show as false on writing, and on reading as an empty result with the reason in `how`.
 */
#include "persistence/player_prefs_x.h"

#include <array>
#include <cstring>
#include <string>

#include "persistence/base64.h"

namespace {

/// The working state of one encode or decode: the byte-order offsets, the cursor into B and the four
/// bytes of one float in the host's byte order.
struct Codec {
    int endianDiff1 = 0;
    int endianDiff2 = 0;
    // Starts past byte 0, which holds the array type.
    size_t idx = 1;
    std::array<uint8_t, 4> byteBlock{};
    std::endian host = std::endian::native;

    void Initialize(std::endian hostOrder) {
        host = hostOrder;
        const bool big = host == std::endian::big;
        // Big-endian offsets 3 and 1 make the four copies use byteBlock 3, 2, 1, 0; little-endian
        // zeros give 0, 1, 2, 3.
        endianDiff1 = big ? 3 : 0;
        endianDiff2 = big ? 1 : 0;
        idx = 1;
    }
    /// B[idx..idx+3] from byteBlock, least significant byte first.
    void ConvertTo4Bytes(std::vector<uint8_t>& bytes) {
        // No bounds check: the caller sizes `bytes` for four more from idx.
        bytes[idx] = byteBlock[endianDiff1];
        bytes[idx + 1] = byteBlock[1 + endianDiff2];
        bytes[idx + 2] = byteBlock[2 - endianDiff2];
        bytes[idx + 3] = byteBlock[3 - endianDiff1];
        idx += 4;
    }
    /// byteBlock from B[idx..idx+3] (the inverse mapping).
    void ConvertFrom4Bytes(std::span<const uint8_t> bytes) {
        byteBlock[endianDiff1] = bytes[idx];
        byteBlock[1 + endianDiff2] = bytes[idx + 1];
        byteBlock[2 - endianDiff2] = bytes[idx + 2];
        byteBlock[3 - endianDiff1] = bytes[idx + 3];
        idx += 4;
    }
    /// The float's bytes as the host holds them in memory.
    void ConvertFloatToBytes(float f, std::vector<uint8_t>& bytes) {
        // 1.0f has the bits 0x3F800000 and is stored as 00 00 80 3F whichever host order is set.
        uint32_t bits = std::bit_cast<uint32_t>(f);
        for (int i = 0; i < 4; ++i) {
            int shift = host == std::endian::big ? 24 - 8 * i : 8 * i;
            byteBlock[i] = uint8_t(bits >> shift);
        }
        ConvertTo4Bytes(bytes);
    }
    // Successive calls return successive floats, since each moves idx on by four.
    float ConvertBytesToFloat(std::span<const uint8_t> bytes) {
        ConvertFrom4Bytes(bytes);
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) {
            int shift = host == std::endian::big ? 24 - 8 * i : 8 * i;
            bits |= uint32_t(byteBlock[i]) << shift;
        }
        return std::bit_cast<float>(bits);
    }
};

const char* typeName(ArrayType t) {
    return t == ArrayType::Vector3 ? "Vector3" : "Float";
}

/// SaveBytes: the Base64 text of B under key; false when the store did not keep it.
bool SaveBytes(pr::Prefs& prefs, std::string_view key, const std::vector<uint8_t>& bytes) {
    try {
        // A refusal by the store and a standard exception both end as false, so callers must look
        // at the result to notice a lost write.
        return prefs.setString(key, base64Encode(bytes));
    } catch (const std::exception&) {
        return false;
    }
}

/// GetValue: the floats of the array under key, element after element; empty when absent or unusable.
std::vector<float> GetValue(pr::Prefs& prefs, pr::Log& log, std::string_view key, ArrayType type, size_t v,
                            ArrayRead* how) {
    auto result = [&](ArrayRead r) {
        if (how) *how = r;
        return std::vector<float>{};
    };
    if (!prefs.hasKey(key)) return result(ArrayRead::Absent);
    std::optional<std::vector<uint8_t>> decoded = base64Decode(prefs.getString(key));
    // The emptiness test comes before size() - 1, which would wrap at zero. `v` is the number of
    // floats per element: two 3-vectors take 1 + 24 bytes. As size is tested before type, four
    // stored floats (17 bytes) read as 3-vectors are Corrupt, while three floats (13 bytes) are
    // WrongType. A lone type byte is a valid empty array.
    if (!decoded || decoded->empty() || (decoded->size() - 1) % (4 * v) != 0) {
        log.error("Corrupt preference file for " + std::string(key));
        return result(ArrayRead::Corrupt);
    }
    if ((*decoded)[0] != uint8_t(type)) {
        log.error(std::string(key) + " is not a " + typeName(type) + " array");
        return result(ArrayRead::WrongType);
    }
    if (how) *how = ArrayRead::Ok;
    return PlayerPrefsX::DecodeFloats(*decoded);
}

}  // namespace

std::vector<uint8_t> PlayerPrefsX::EncodeBytes(ArrayType type, std::span<const float> floats,
                                               std::endian host) {
    std::vector<uint8_t> bytes(1 + 4 * floats.size());
    bytes[0] = uint8_t(type);
    Codec c;
    c.Initialize(host);
    for (float f : floats)
        c.ConvertFloatToBytes(f, bytes);
    return bytes;
}

std::vector<float> PlayerPrefsX::DecodeFloats(std::span<const uint8_t> bytes, std::endian host) {
    std::vector<float> out;
    if (bytes.empty()) return out;
    // Integer division ignores trailing bytes that do not fill a float: 8 bytes give 7 / 4 = 1.
    size_t n = (bytes.size() - 1) / 4;
    out.reserve(n);
    Codec c;
    c.Initialize(host);
    for (size_t i = 0; i < n; ++i)
        out.push_back(c.ConvertBytesToFloat(bytes));
    return out;
}

bool PlayerPrefsX::SetFloatArray(pr::Prefs& prefs, std::string_view key, std::span<const float> floatArray) {
    return SaveBytes(prefs, key, EncodeBytes(ArrayType::Float, floatArray));
}

bool PlayerPrefsX::SetVector3Array(pr::Prefs& prefs, std::string_view key,
                                   std::span<const pr::Vec3> vector3Array) {
    std::vector<float> flat;
    flat.reserve(3 * vector3Array.size());
    for (const pr::Vec3& e : vector3Array) {
        flat.push_back(e.x);
        flat.push_back(e.y);
        flat.push_back(e.z);
    }
    return SaveBytes(prefs, key, EncodeBytes(ArrayType::Vector3, flat));
}

std::vector<float> PlayerPrefsX::GetFloatArray(pr::Prefs& prefs, pr::Log& log, std::string_view key,
                                               ArrayRead* how) {
    return GetValue(prefs, log, key, ArrayType::Float, 1, how);
}

std::vector<pr::Vec3> PlayerPrefsX::GetVector3Array(pr::Prefs& prefs, pr::Log& log, std::string_view key,
                                                    ArrayRead* how) {
    std::vector<float> flat = GetValue(prefs, log, key, ArrayType::Vector3, 3, how);
    std::vector<pr::Vec3> out;
    out.reserve(flat.size() / 3);
    // GetValue has ensured whole triples, so no float is left over.
    for (size_t i = 0; i + 2 < flat.size(); i += 3)
        out.emplace_back(flat[i], flat[i + 1], flat[i + 2]);
    return out;
}
