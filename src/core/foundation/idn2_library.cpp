/*
 * Looks up the four libidn2 functions the program calls in a library opened at run time, binding
 * each one by its exported name.
 */
#include "core/foundation/idn2_library.hpp"

#include "core/foundation/platform/platform.hpp"

namespace domain_quorvel::idn2 {
namespace {

template <class Fn>
bool bind(void* library, Fn& fn, const char* name) {
    fn = reinterpret_cast<Fn>(platform::library_symbol(library, name));
    return fn != nullptr;
}

}  // namespace

Idn2Library load_library(std::initializer_list<const char*> names) {
    Idn2Library l;
    void* h = platform::load_library(names);
    // && stops at the first missing piece, and any failure throws rather than returning a partly
    // bound struct.
    const bool loaded = h && bind(h, l.to_ascii_8z, "idn2_to_ascii_8z") &&
                        bind(h, l.to_unicode_8z8z, "idn2_to_unicode_8z8z") &&
                        bind(h, l.strerror, "idn2_strerror") && bind(h, l.free, "idn2_free");
    if (!loaded) {
        throw Idn2Unavailable(
            "Names beyond ASCII cannot be handled: the libidn2 library could not be loaded "
            "(install libidn2)");
    }
    return l;
}

const Idn2Library& library() {
    // This is a function-local static: if load_library throws, it stays uninitialized and the next
    // call loads again.
    static const Idn2Library lib =
        load_library({"libidn2.so.0", "libidn2.so", "libidn2-0.dll", "idn2.dll"});
    return lib;
}

void free(void* p) noexcept {
    if (p) library().free(p);
}

}  // namespace domain_quorvel::idn2
