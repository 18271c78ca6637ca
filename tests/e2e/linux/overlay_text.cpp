// The pixels of a text as the -fps overlay writes it, drawn here with the
// X server's own glyphs, so that a test can read which text a window shows.
//
//   overlay_text TEXT   prints "<width> <height>", then one line per row
//                       of the text's glyphs: '#' ink, '.' none
//
// The font is the overlay's: the first of its names the server knows.  Each
// character is drawn where the font's metrics put it (the width of the text
// before it), as the overlay places its glyphs.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: overlay_text TEXT\n");
    return 2;
  }
  const std::string text = argv[1];
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  XFontStruct* font = nullptr;
  for (const char* name : {"-*-helvetica-bold-r-normal-*-*-180-*-*-*-*-iso8859-1", "fixed"})
    if ((font = XLoadQueryFont(dpy, name))) break;
  if (!font) {
    std::fprintf(stderr, "no font\n");
    return 1;
  }
  // Room for glyphs that reach past their advance on either side.
  const int pad = 2 * (font->max_bounds.rbearing + 2);
  const int width = XTextWidth(font, text.data(), int(text.size())) + 2 * pad;
  const int height = font->ascent + font->descent + 2 * pad;
  const Window root = DefaultRootWindow(dpy);
  const Pixmap pixmap = XCreatePixmap(dpy, root, unsigned(width), unsigned(height), 1);
  XGCValues values{};
  values.font = font->fid;
  values.foreground = 0;
  const GC gc = XCreateGC(dpy, pixmap, GCFont | GCForeground, &values);
  XFillRectangle(dpy, pixmap, gc, 0, 0, unsigned(width), unsigned(height));
  XSetForeground(dpy, gc, 1);
  const int baseline = pad + font->ascent;
  for (std::size_t i = 0; i < text.size(); ++i)
    XDrawString(dpy, pixmap, gc, pad + XTextWidth(font, text.data(), int(i)), baseline, text.data() + i, 1);
  XImage* image = XGetImage(dpy, pixmap, 0, 0, unsigned(width), unsigned(height), 1, XYPixmap);
  if (!image) {
    std::fprintf(stderr, "cannot read the pixmap\n");
    return 1;
  }
  std::printf("%d %d\n", width, height);
  std::string row;
  for (int y = 0; y < height; ++y) {
    row.clear();
    for (int x = 0; x < width; ++x) row += XGetPixel(image, x, y) ? '#' : '.';
    std::printf("%s\n", row.c_str());
  }
  XDestroyImage(image);
  XFreeGC(dpy, gc);
  XFreePixmap(dpy, pixmap);
  XFreeFont(dpy, font);
  XCloseDisplay(dpy);
  return 0;
}
