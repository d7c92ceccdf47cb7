#pragma once
// The marks a member, a parameter or a return element carries, with the run time's bit values.
#include <cstdint>

namespace soap {

using Marks = std::uint32_t;

namespace mark {
inline constexpr Marks optional = 1; ///< may be absent; written only when its presence flag is set
inline constexpr Marks unbounded = 2; ///< list written inline, one element per item
inline constexpr Marks nillable = 4; ///< may carry xsi:nil="true"
inline constexpr Marks unqualified = 8; ///< written and read without a namespace
inline constexpr Marks attribute = 16;
inline constexpr Marks text = 32;
inline constexpr Marks any = 64;
inline constexpr Marks reference = 128; ///< a reference to a global element of another namespace
inline constexpr Marks qualified = 256;
/// The marks the writer and reader honour; registering any other raises.
inline constexpr Marks supported = optional | unbounded | nillable | unqualified | reference;
/// Not a wire mark: the value is a credential, masked in every dump ("****").
inline constexpr Marks secret = 1u << 16;
} // namespace mark

/// Raises soap::Error naming `where` when `marks` holds a wire mark the run time does not honour.
void checkSupportedMarks(Marks marks, const char* where);

} // namespace soap
