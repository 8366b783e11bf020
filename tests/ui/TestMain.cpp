// How a window test program ends: see TestMain.h. Apart, so that no test sees the Windows
// header's names (it renames MessageBox, for one).
#include "TestMain.h"

#include <cstdio>
#ifdef _WIN32
#include <windows.h>
#endif

namespace uitest {

int leave(int result) {
    std::fflush(nullptr);
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
#endif
    return result;
}

}  // namespace uitest
