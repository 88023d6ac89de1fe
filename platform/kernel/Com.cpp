// Serves: CoInitializeEx, CoUninitialize, CoTaskMemFree.
// Not supported: apartments and COM objects; initialising and uninitialising only
// succeed, since no program here creates a COM object. CoTaskMemFree frees what the
// stand-in allocated with malloc (item lists of the shell).
#include <cstdlib>

#include "win32/kernel.h"

HRESULT CoInitializeEx(LPVOID, DWORD) { return S_OK; }

void CoUninitialize() {}

void CoTaskMemFree(LPVOID memory) { std::free(memory); }
