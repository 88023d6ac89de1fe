// Basic Win32 types and constants as the device's code uses them.
// Text is UTF-16: WCHAR is char16_t, never the host's 32-bit wchar_t.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using UINT = std::uint32_t;
using INT = int;
using BOOL = int;
using BOOLEAN = BYTE;
using CHAR = char;
using WCHAR = char16_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using HRESULT = std::int32_t;
using LCID = DWORD;
using LCTYPE = DWORD;
using REGSAM = DWORD;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

using LPVOID = void*;
using LPCVOID = const void*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPDWORD = DWORD*;
using LPLONG = LONG*;
using LPBYTE = BYTE*;

using HANDLE = void*;
using HINSTANCE = struct HINSTANCE__*;
using HMODULE = HINSTANCE;
using HWND = struct HWND__*;
using HKEY = struct HKEY__*;

// BOOL is a plain int; these are the two values the declared calls use for yes and no.
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
// Every bit of the DWORD set (4294967295), so it cannot be mistaken for a real count.
constexpr DWORD INFINITE = 0xFFFFFFFF;
// Counted in characters, not bytes, as SHGetPathFromIDList's buffer requires.
constexpr DWORD MAX_PATH = 260;
// The pointer with every bit set; it is not NULL, so a handle can fail either way and a check
// against NULL alone misses this one.
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
// 0x80004005 has its high bit set, so it reads as a negative HRESULT and FAILED(E_FAIL) is true.
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
// Only the sign counts: S_FALSE (1) is a success just as S_OK is.
inline bool FAILED(HRESULT hr) { return hr < 0; }

// Declared but never defined, so callers can pass only a pointer to it, such as RegCreateKeyExW's
// security argument.
struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;  // 0 = Sunday
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

// A 64-bit count of 100-nanosecond ticks since 1 January 1601, split into halves; the full value
// is (dwHighDateTime << 32) | dwLowDateTime.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
using LPFILETIME = FILETIME*;

struct POINT {
  LONG x;
  LONG y;
};

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

// Error codes returned by GetLastError and the registry calls.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
// The registry query answers this for a buffer too small, together with the size needed.
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_DIRECTORY = 267;  // a folder call given a file
constexpr DWORD ERROR_NOT_OWNER = 288;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;

DWORD GetLastError();
void SetLastError(DWORD error);
