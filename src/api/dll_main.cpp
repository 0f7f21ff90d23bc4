// Entry point of Brevane.dll. The library keeps no per-thread state, so it
// turns off thread attach and detach notifications; nothing else happens at
// load or unload.
#ifdef _WIN32
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
    return TRUE;
}
#endif
