// The drawing platform layer: the small set of drawing operations the game is
// painted with. The shapes follow the classic desktop graphics interface so
// that the Windows build can map each call one to one onto the system's own,
// while the Linux build and the tests use the software canvas in
// drawing/software/.
//
// Rules every backend keeps:
//   - Colours are exact 8-bit red, green, blue; a pixel reads back as written.
//   - Rectangle(l, t, r, b) covers x = l..r-1, y = t..b-1: the outermost ring
//     in the current pen, the inside in the current brush.
//   - LineTo draws from the current point up to, but not including, the end
//     point, and moves the current point there.
//   - SetPixel outside the canvas is ignored; GetPixel outside reads
//     InvalidColour, which is never 0 (pure black).
//   - TextOutA fills each character cell with the background colour and
//     draws the glyphs in the text colour; the point is the top-left corner.
//   - A context keeps its selected brush, pen, font, bitmap, colours and
//     current point until they are replaced. Nothing restores a selection.
#pragma once

#include <cstdint>

namespace gfx {

// 0x00BBGGRR, the layout of the classic colour reference.
using Colour = std::uint32_t;

constexpr Colour Rgb(int r, int g, int b) {
  return static_cast<Colour>(r & 0xFF) | static_cast<Colour>(g & 0xFF) << 8 |
         static_cast<Colour>(b & 0xFF) << 16;
}
constexpr int RedOf(Colour c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(Colour c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(Colour c) { return static_cast<int>((c >> 16) & 0xFF); }

// What GetPixel returns for a point outside the canvas.
constexpr Colour InvalidColour = 0xFFFFFFFFu;

// Opaque handles. Each backend defines what they point to.
struct DcObject;
struct BrushObject;
struct PenObject;
struct FontObject;
struct BitmapObject;
struct WindowObject;
using Dc = DcObject*;
using Brush = BrushObject*;
using Pen = PenObject*;
using Font = FontObject*;
using Bitmap = BitmapObject*;
using Window = WindowObject*;

// Font weights the game asks for.
constexpr int WeightThin = 100;
constexpr int WeightBold = 700;

// The system's button-face colour, read once at start-up.
Colour GetSysColorButtonFace();

// The drawing context of a window's client area, origin at its top-left;
// drawing outside the client area is clipped. Obtain and release it within
// one operation.
Dc GetDC(Window window);
void ReleaseDC(Window window, Dc dc);

// An off-screen context and bitmap with the colour format of `like`. A new
// bitmap's contents are undefined until painted.
Dc CreateCompatibleDC(Dc like);
Bitmap CreateCompatibleBitmap(Dc like, int width, int height);

Brush CreateSolidBrush(Colour colour);
// A solid pen of width 1.
Pen CreatePen(Colour colour);
// A font by face name, character cell height, average character width (0:
// derived from the height) and weight; every other attribute is the default.
Font CreateFontA(int height, int width, int weight, const char* face);

// Each returns the object that was selected before (may be null).
Brush SelectObject(Dc dc, Brush brush);
Pen SelectObject(Dc dc, Pen pen);
Font SelectObject(Dc dc, Font font);
Bitmap SelectObject(Dc dc, Bitmap bitmap);

void DeleteObject(Brush brush);
void DeleteObject(Pen pen);
void DeleteObject(Font font);
void DeleteObject(Bitmap bitmap);
void DeleteDC(Dc dc);

void Rectangle(Dc dc, int left, int top, int right, int bottom);
void MoveToEx(Dc dc, int x, int y);
void LineTo(Dc dc, int x, int y);
void SetPixel(Dc dc, int x, int y, Colour colour);
Colour GetPixel(Dc dc, int x, int y);

Colour SetTextColor(Dc dc, Colour colour);
Colour SetBkColor(Dc dc, Colour colour);
void TextOutA(Dc dc, int x, int y, const char* text, int length);

// Copies width x height pixels unchanged from (sourceX, sourceY) of `source`
// to (x, y) of `target`.
void BitBlt(Dc target, int x, int y, int width, int height, Dc source, int sourceX, int sourceY);

}  // namespace gfx
