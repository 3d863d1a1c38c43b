// The drawing layer on Windows: each operation is the GDI call of the same
// name. gdi.h's colour layout is the system's COLORREF, so colours pass
// through unchanged.
#include "drawing/win32/handles.h"

namespace gfx {

using win32::FromHdc;
using win32::LiveCounts;
using win32::ToHdc;

namespace win32 {

ObjectCounts& LiveCounts() {
  static ObjectCounts counts;
  return counts;
}

}  // namespace win32

Colour GetSysColorButtonFace() { return ::GetSysColor(COLOR_BTNFACE); }

Dc CreateCompatibleDC(Dc like) {
  HDC dc = ::CreateCompatibleDC(ToHdc(like));
  if (dc != nullptr) {
    ++LiveCounts().dcs;
  }
  return FromHdc(dc);
}

Bitmap CreateCompatibleBitmap(Dc like, int width, int height) {
  HBITMAP bitmap = ::CreateCompatibleBitmap(ToHdc(like), width, height);
  if (bitmap != nullptr) {
    ++LiveCounts().bitmaps;
  }
  return reinterpret_cast<Bitmap>(bitmap);
}

Brush CreateSolidBrush(Colour colour) {
  HBRUSH brush = ::CreateSolidBrush(colour);
  if (brush != nullptr) {
    ++LiveCounts().brushes;
  }
  return reinterpret_cast<Brush>(brush);
}

Pen CreatePen(Colour colour) {
  HPEN pen = ::CreatePen(PS_SOLID, 1, colour);
  if (pen != nullptr) {
    ++LiveCounts().pens;
  }
  return reinterpret_cast<Pen>(pen);
}

Font CreateFontA(int height, int width, int weight, const char* face) {
  HFONT font = ::CreateFontA(height, width, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, face);
  if (font != nullptr) {
    ++LiveCounts().fonts;
  }
  return reinterpret_cast<Font>(font);
}

Brush SelectObject(Dc dc, Brush brush) {
  return reinterpret_cast<Brush>(::SelectObject(ToHdc(dc), reinterpret_cast<HGDIOBJ>(brush)));
}
Pen SelectObject(Dc dc, Pen pen) {
  return reinterpret_cast<Pen>(::SelectObject(ToHdc(dc), reinterpret_cast<HGDIOBJ>(pen)));
}
Font SelectObject(Dc dc, Font font) {
  return reinterpret_cast<Font>(::SelectObject(ToHdc(dc), reinterpret_cast<HGDIOBJ>(font)));
}
Bitmap SelectObject(Dc dc, Bitmap bitmap) {
  return reinterpret_cast<Bitmap>(::SelectObject(ToHdc(dc), reinterpret_cast<HGDIOBJ>(bitmap)));
}

namespace {

void DeleteCounted(void* object, int& count) {
  if (object != nullptr && ::DeleteObject(reinterpret_cast<HGDIOBJ>(object)) != FALSE) {
    --count;
  }
}

}  // namespace

void DeleteObject(Brush brush) { DeleteCounted(brush, LiveCounts().brushes); }
void DeleteObject(Pen pen) { DeleteCounted(pen, LiveCounts().pens); }
void DeleteObject(Font font) { DeleteCounted(font, LiveCounts().fonts); }
void DeleteObject(Bitmap bitmap) { DeleteCounted(bitmap, LiveCounts().bitmaps); }

void DeleteDC(Dc dc) {
  if (dc != nullptr && ::DeleteDC(ToHdc(dc)) != FALSE) {
    --LiveCounts().dcs;
  }
}

void Rectangle(Dc dc, int left, int top, int right, int bottom) {
  ::Rectangle(ToHdc(dc), left, top, right, bottom);
}

void MoveToEx(Dc dc, int x, int y) { ::MoveToEx(ToHdc(dc), x, y, nullptr); }

void LineTo(Dc dc, int x, int y) { ::LineTo(ToHdc(dc), x, y); }

void SetPixel(Dc dc, int x, int y, Colour colour) { ::SetPixel(ToHdc(dc), x, y, colour); }

Colour GetPixel(Dc dc, int x, int y) {
  const COLORREF colour = ::GetPixel(ToHdc(dc), x, y);
  return colour == CLR_INVALID ? InvalidColour : colour;
}

Colour SetTextColor(Dc dc, Colour colour) { return ::SetTextColor(ToHdc(dc), colour); }

Colour SetBkColor(Dc dc, Colour colour) { return ::SetBkColor(ToHdc(dc), colour); }

void TextOutA(Dc dc, int x, int y, const char* text, int length) {
  ::TextOutA(ToHdc(dc), x, y, text, length);
}

void BitBlt(Dc target, int x, int y, int width, int height, Dc source, int sourceX, int sourceY) {
  ::BitBlt(ToHdc(target), x, y, width, height, ToHdc(source), sourceX, sourceY, SRCCOPY);
}

}  // namespace gfx
