#pragma once
// libidn2, loaded on first use: only names beyond ASCII need it, so a plain
// command never maps it (nor libunistring behind it).

#include <idn2.h>

#include <initializer_list>
#include <stdexcept>

namespace domain_quorvel::idn2 {

// The library cannot be loaded; the message says which and what to install.
class Idn2Unavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The few functions of libidn2 the program calls.
struct Idn2Library {
    decltype(&idn2_to_ascii_8z) to_ascii_8z = nullptr;
    decltype(&idn2_to_unicode_8z8z) to_unicode_8z8z = nullptr;
    decltype(&idn2_strerror) strerror = nullptr;
    decltype(&idn2_free) free = nullptr;
};

// Loads libidn2 from the first of `names` that loads and has every function;
// throws Idn2Unavailable when none does.
Idn2Library load_library(std::initializer_list<const char*> names);

// The system's libidn2, loaded on the first call; throws Idn2Unavailable when
// it is missing (and tries again on the next call).
const Idn2Library& library();

// Frees a result of libidn2 (a no-op for nullptr, and when nothing was loaded).
void free(void* p) noexcept;

}  // namespace domain_quorvel::idn2
