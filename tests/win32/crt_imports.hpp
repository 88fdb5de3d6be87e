// The C library functions that the DLL may import from msvcrt, supplied from the loader's own C library.
#pragma once

namespace sc::host {

// The loader's function for the msvcrt import `name`, or nullptr when it has none.
const void* crt_function(const char* name);

} // namespace sc::host
