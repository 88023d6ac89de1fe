// Device contexts, bitmaps, blits, brushes, pens, clipping, fonts and text of the device
// (GDI). Implemented in platform/gdi over a software renderer, FreeType and fontconfig.
#pragma once

#include "win32/types.h"

using HGDIOBJ = void*;
using HDC = struct HDC__*;
using HBITMAP = struct HBITMAP__*;
using HBRUSH = struct HBRUSH__*;
using HPEN = struct HPEN__*;
using HFONT = struct HFONT__*;
using HRGN = struct HRGN__*;
using COLORREF = DWORD;  // 0x00BBGGRR
using LPRECT = RECT*;

constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue) {
  return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) | (static_cast<COLORREF>(blue) << 16);
}
constexpr BYTE GetRValue(COLORREF colour) { return static_cast<BYTE>(colour); }
constexpr BYTE GetGValue(COLORREF colour) { return static_cast<BYTE>(colour >> 8); }
constexpr BYTE GetBValue(COLORREF colour) { return static_cast<BYTE>(colour >> 16); }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// ---- Device contexts ----------------------------------------------------------------------
// A memory DC starts with a 1x1 monochrome bitmap selected; CreateCompatibleBitmap on it
// therefore gives a monochrome bitmap, as on the device. GetDC(NULL) is the process's
// screen, at the device profile's size and depth.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

// A bitmap can be selected into one DC at a time, and only into a memory DC. Returns the
// object it replaces, NULL on failure.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Refuses an object that is selected into a DC; stock objects are never deleted.
BOOL DeleteObject(HGDIOBJ object);

constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
int GetDeviceCaps(HDC dc, int index);

// ---- Bitmaps --------------------------------------------------------------------------------
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;  // the pixels of a DIB section, NULL for other bitmaps
};

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_BITFIELDS = 3;

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // negative: rows stored top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

// The colour table (1, 4 and 8 bits) or the three colour masks (BI_BITFIELDS) follow the
// header.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

#pragma pack(push, 2)
struct BITMAPFILEHEADER {
  WORD bfType;  // "BM"
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14 && sizeof(BITMAPINFOHEADER) == 40);

constexpr UINT DIB_RGB_COLORS = 0;

// A zero width or height gives a 1x1 monochrome bitmap.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// 1, 4 and 8 bits with a colour table (biClrUsed entries, all of them when 0), 16 bits as
// 555 (BI_RGB) or 565 (BI_BITFIELDS), 24 and 32 bits (BI_RGB). *bits receives the pixel
// storage itself: rows padded to 4 bytes, the bottom row first unless biHeight is
// negative. Only DIB_RGB_COLORS and no file mapping (section NULL).
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// Bitmaps only: fills a BITMAP; with a NULL buffer answers the size it needs.
int GetObjectW(HGDIOBJ object, int size, LPVOID buffer);

// ---- Blits ----------------------------------------------------------------------------------
// Raster operations served: the source copied, OR-ed onto or AND-ed with the target, after
// conversion to the target's format. Stretching is nearest-neighbour (target pixel i takes
// source pixel i x source extent / target extent); negative extents are refused.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;

BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop);
BOOL StretchBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, int sourceWidth,
                int sourceHeight, DWORD rop);

// ---- Brushes, pens, pixels ------------------------------------------------------------------
constexpr int PS_SOLID = 0;

HBRUSH CreateSolidBrush(COLORREF colour);
// Solid pens of width 0 or 1 (one pixel wide).
HPEN CreatePen(int style, int width, COLORREF colour);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// Lines from point to point with the selected pen; the last point is not drawn.
BOOL Polyline(HDC dc, const POINT* points, int count);
// CLR_INVALID outside the clip region.
COLORREF GetPixel(HDC dc, int x, int y);

// ---- Clipping -------------------------------------------------------------------------------
constexpr int RGN_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

// Only NULL (no clip region) is served: the programs clip with IntersectClipRect.
int SelectClipRgn(HDC dc, HRGN region);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);

// ---- Fonts and text -------------------------------------------------------------------------
constexpr int LF_FACESIZE = 32;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
constexpr BYTE DEFAULT_CHARSET = 1;

struct LOGFONTW {
  LONG lfHeight;  // negative: the em size in pixels; positive: the cell height
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};

// Faces are matched by fontconfig; "Tahoma" and faces the host lacks become DejaVu Sans,
// with its bold and oblique faces. Width, escapement and strike-out are not served.
HFONT CreateFontIndirectW(const LOGFONTW* font);

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
COLORREF SetTextColor(HDC dc, COLORREF colour);
int SetBkMode(HDC dc, int mode);

constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

// Lines break at "\r\n", "\n" and "\r" unless DT_SINGLELINE; DT_VCENTER and DT_BOTTOM apply
// to single lines only. Output is clipped to the rectangle. Returns the text's height (the
// offset of its bottom from the rectangle's top with DT_VCENTER or DT_BOTTOM), 0 on failure.
int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format);

struct SIZE {
  LONG cx;
  LONG cy;
};
using LPSIZE = SIZE*;
using LPINT = int*;
// One line of text in the selected font, measured in one pass: the whole extent into `size`;
// with `partial`, the width of the first i + 1 UTF-16 units into partial[i] (both units of a
// surrogate pair get the width with the pair); with `fit`, how many units fit in `maxExtent`.
BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int count, int maxExtent, LPINT fit, LPINT partial, LPSIZE size);
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size);
