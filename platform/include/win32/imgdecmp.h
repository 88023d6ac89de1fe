// The device's image decoder library: GIF, JPEG and BMP pictures to a DIB section.
// Implemented in platform/gdi (giflib, libjpeg-turbo and our own BMP reader).
#pragma once

#include "win32/gdi.h"
#include "win32/types.h"

constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
// HRESULT_FROM_WIN32(ERROR_BAD_FORMAT): the bytes are no picture of a format the decoder
// reads (a caller may try the next candidate).
constexpr HRESULT E_IMAGE_BAD_FORMAT = static_cast<HRESULT>(0x8007000B);
// HRESULT_FROM_WIN32(ERROR_INVALID_DATA): a picture of a format the decoder reads, but
// damaged or cut short.
constexpr HRESULT E_IMAGE_INVALID_DATA = static_cast<HRESULT>(0x8007000D);

struct IImageRender;

// Fills `buffer` with up to `bufferMax` further bytes of the picture; 0 at the end.
using GETDATAFUNC = DWORD (*)(LPSTR buffer, DWORD bufferMax, LPARAM lParam);
using PROGRESSFUNC = void (*)(IImageRender* render, BOOL complete, LPARAM lParam);

struct DecompressImageInfo {
  DWORD dwSize;           // 60, the record's size on the device (or this host's sizeof)
  LPBYTE pbBuffer;        // the read buffer handed to pfnGetData
  DWORD dwBufferMax;      // its size
  DWORD dwBufferCurrent;  // bytes of the picture already in it
  HBITMAP* phBM;          // receives the picture
  void** ppImageRender;   // must be NULL: progressive rendering is not served
  int iBitDepth;          // 1, 4, 8, 16 (565), 24 or 32; 0 = the screen's depth
  LPARAM lParam;          // passed to the callbacks
  HDC hdc;                // not used
  int iScale;             // 100: full size (no other scale is served)
  int iMaxWidth;          // larger pictures are refused with E_OUTOFMEMORY
  int iMaxHeight;
  GETDATAFUNC pfnGetData;
  PROGRESSFUNC pfnImageProgress;   // not called
  COLORREF crTransparentOverride;  // GIF: the transparent colour's replacement; CLR_INVALID keeps it
};

// S_OK and *phBM a DIB section (top-down, at iBitDepth) holding the picture; otherwise
// E_IMAGE_BAD_FORMAT, E_IMAGE_INVALID_DATA, E_OUTOFMEMORY or E_INVALIDARG.
HRESULT DecompressImageIndirect(DecompressImageInfo* info);
