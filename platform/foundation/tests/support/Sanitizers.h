// Whether this test program was built with the address sanitizer: one
// compiler says so with a macro, the other through __has_feature. Tests
// read it where the sanitizer changes what they can measure (memory held
// in quarantine) or what they can afford (a megabyte laid out many times).
#pragma once

namespace zd::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

} // namespace zd::test
