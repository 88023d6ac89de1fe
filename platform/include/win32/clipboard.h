// The clipboard, one for every process of the device: whoever holds it open may empty it and
// put data on it; every process reads what was put there last.
#pragma once
#include "win32/kernel.h"
#include "win32/window.h"

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_RIFF = 11;
constexpr UINT CF_UNICODETEXT = 13;

// Fails (ERROR_ACCESS_DENIED) while another thread or process of the device holds it open.
// A NULL window opens it for the calling thread without an owner window.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Needs the clipboard open; drops every format and makes the opener the owner.
BOOL EmptyClipboard();
// Needs the clipboard open. Takes the local block (LocalAlloc) on success and frees it itself
// when the clipboard is closed or emptied (the handle returned is the block); on failure the
// block stays the caller's. The block's bytes are what other processes read, 1 MiB at most
// (ERROR_NOT_ENOUGH_MEMORY beyond, and beyond 4 MiB for all formats together).
HANDLE SetClipboardData(UINT format, HANDLE memory);
// Needs the clipboard open. A local block owned by the clipboard (do not free it), valid until
// the clipboard is closed or emptied; NULL when the format is not there.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
// The window that emptied the clipboard last, when it belongs to this process; else NULL.
HWND GetClipboardOwner();
// The thread's window that holds the clipboard open, else NULL. A holder whose thread or
// process has ended holds nothing.
HWND GetOpenClipboardWindow();

constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN = 1418;
