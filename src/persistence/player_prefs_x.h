#pragma once
// PlayerPrefsX: arrays of floats and of 3-vectors stored as one string value of the preference store.
//
// Stored form (kept by every build): the Base64 text (RFC 4648, "+" "/", "=" padding, no line breaks)
// of bytes B = [type code] + the floats of the elements in order (x, y, z for a 3-vector), each as
// IEEE-754 binary32, least significant byte first on every host. [1.0] is 00 00 00 80 3F, "AAAAgD8=".

#include <bit>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/prefs/prefs.h"

/// The type code that opens a stored array. Only Float and Vector3 are written or read; the others are
/// reserved.
enum class ArrayType : uint8_t {
    Float = 0,
    Int32 = 1,
    Bool = 2,
    String = 3,
    Vector2 = 4,
    Vector3 = 5,
    Quaternion = 6,
    Color = 7
};

/// How a read of an array key went.
enum class ArrayRead {
    Absent,   ///< the key is not in the store (empty array, no message)
    Ok,       ///< the stored array (possibly empty)
    Corrupt,  ///< not Base64, or a length that does not fit the element size ("Corrupt preference file for ")
    WrongType,  ///< another array type (" is not a ... array")
};

/// The array codec. Every operation is self-contained (no state survives a call), so calls may nest.
class PlayerPrefsX {
  public:
    PlayerPrefsX() = delete;

    /// Stores floatArray under key. False when the store did not keep the value.
    static bool SetFloatArray(pr::Prefs& prefs, std::string_view key, std::span<const float> floatArray);
    /// Stores vector3Array under key. False when the store did not keep the value.
    static bool SetVector3Array(pr::Prefs& prefs, std::string_view key,
                                std::span<const pr::Vec3> vector3Array);
    /// The float array under key; empty when absent or unusable (reported through log.error). `how`, when
    /// given, receives which of the two it was.
    static std::vector<float> GetFloatArray(pr::Prefs& prefs, pr::Log& log, std::string_view key,
                                            ArrayRead* how = nullptr);
    /// The 3-vector array under key; empty in the same cases as GetFloatArray.
    static std::vector<pr::Vec3> GetVector3Array(pr::Prefs& prefs, pr::Log& log, std::string_view key,
                                                 ArrayRead* how = nullptr);

    /// The bytes B of an array of `type` whose floats, element after element, are `floats`, laid out by
    /// a host of byte order `host` (the stored bytes are the same for every host).
    static std::vector<uint8_t> EncodeBytes(ArrayType type, std::span<const float> floats,
                                            std::endian host = std::endian::native);
    /// The floats of B after its type byte, read by a host of byte order `host`. B's length minus one
    /// must be a multiple of four.
    static std::vector<float> DecodeFloats(std::span<const uint8_t> bytes,
                                           std::endian host = std::endian::native);
};
