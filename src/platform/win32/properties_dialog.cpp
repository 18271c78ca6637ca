/*
 * Shows the dialog model as native windows and feeds clicks and link hovering back to it.
 * showModal() builds the form and its controls, lets the model run its opening steps, disables the
 * owner and pumps messages until the form is gone. Input runs from the window procedures to
 * model_, and the model's onChange leads to mirror(), which updates captions, visibility, check
 * marks and positions. form_ and windows_ are cleared when the form is destroyed, so a later
 * change finds no window and does nothing.
 */
#include "platform/win32/properties_dialog.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <vector>

#include "app/host.h"
#include "platform/win32/dialog_layout.h"
#include "platform/win32/dpi.h"
#include "platform/win32/message_box.h"
#include "platform/win32/resource_ids.h"

namespace win32 {
namespace {

using dialog::Control;
using dialog::ControlId;
using dialog::ControlKind;

constexpr const char* kFormClass = "TForm2";
// Both style constants also go into the frame size calculations, which must use the window's real
// styles for the client area to come out right.
constexpr DWORD kFormStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
// Control ids of WM_COMMAND: the model's index plus a base above IDOK & co.
constexpr int kIdBase = 100;

// The single-line extent of text in a font.
TextSize textExtent(HWND hwnd, HFONT font, const std::string& text) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, font);
  RECT rc = {0, 0, 0, 0};
  // Empty text is measured as a space, so the height is still that of one line; the width is then
  // returned as 0.
  DrawTextA(dc, text.empty() ? " " : text.c_str(), -1, &rc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return {text.empty() ? 0 : int(rc.right - rc.left), int(rc.bottom - rc.top)};
}

}  // namespace

// Button face and window text follow the user's system colours, while the two blues are fixed. The
// return after the switch answers for a value outside the enumeration.
COLORREF colourRef(dialog::Colour c) {
  switch (c) {
    case dialog::Colour::ButtonFace: return GetSysColor(COLOR_BTNFACE);
    case dialog::Colour::WindowText: return GetSysColor(COLOR_WINDOWTEXT);
    case dialog::Colour::Navy: return RGB(0, 0, 128);
    case dialog::Colour::Blue: return RGB(0, 0, 255);
  }
  return GetSysColor(COLOR_WINDOWTEXT);
}

PropertiesDialogView::PropertiesDialogView(HINSTANCE instance, settings::KeyStore& store, HWND owner)
    : instance_(instance), model_(store, *this) {
  // Only a top-level window owns one; a handle that names no window is none.
  if (owner && IsWindow(owner)) owner_ = GetAncestor(owner, GA_ROOT);
  // The lambda captures this, which stays valid because the view can be neither copied nor moved.
  model_.onChange = [this](std::optional<ControlId> id) { mirror(id); };
}

// After a normal close form_ is already null. A window still there, for instance when
// createWindows() threw, is destroyed here, and the fonts go last because the controls use them
// until then.
PropertiesDialogView::~PropertiesDialogView() {
  releaseOwner();
  if (form_) DestroyWindow(form_);
  for (auto& [key, font] : fonts_) DeleteObject(font);
}

// The cache key holds the scaled height, so a change of density makes new fonts and a return to an
// earlier one finds the old. The cache owns the handles; callers must not delete them.
HFONT PropertiesDialogView::fontFor(const dialog::Font& f) {
  const int height = scaleToDpi(f.height, dpi_);
  const auto key = std::make_tuple(f.name, height, f.underline);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  HFONT font = CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, f.underline ? TRUE : FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, f.name.c_str());
  fonts_[key] = font;
  return font;
}

void PropertiesDialogView::createWindows() {
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = formProc;
  wc.hInstance = instance_;
  wc.hIcon = LoadIconA(instance_, MAKEINTRESOURCEA(IDI_SAVER));
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = kFormClass;
  // The class outlives a dialog, so a second dialog in the same process finds it and skips the
  // registration.
  if (!GetClassInfoExA(instance_, kFormClass, &wc)) RegisterClassExA(&wc);

  const dialog::Form& f = model_.form();
  RECT rc = {0, 0, f.clientWidth, f.clientHeight};
  // A first size only; applyDpi() at the end of this method sets the frame for the real density.
  AdjustWindowRectEx(&rc, kFormStyle, FALSE, kFormExStyle);
  // The last argument reaches formProc in WM_NCCREATE, so form_ is set before this call returns.
  form_ = CreateWindowExA(kFormExStyle, kFormClass, f.caption.c_str(), kFormStyle, f.left, f.top,
                          rc.right - rc.left, rc.bottom - rc.top, owner_, nullptr, instance_, this);
  if (!form_) throw app::HostError("Could not create the Properties dialog (" + lastErrorText() + ")");

  // Parents before their children; each parent's children then stacked in
  // tab order (labels, which take no focus, last), as the z order is the
  // order the Tab key walks.
  const auto& controls = model_.controls();
  for (const Control& c : controls)
    if (!c.parent) createControl(c);
  for (const Control& c : controls)
    if (c.parent) createControl(c);
  std::vector<const Control*> order;
  for (const Control& c : controls) order.push_back(&c);
  // A control without a tab order counts as 1048576 and so sorts behind the lower numbers; the
  // stable sort keeps the model's order among equals.
  std::stable_sort(order.begin(), order.end(), [](const Control* a, const Control* b) {
    return a->tabOrder.value_or(1 << 20) < b->tabOrder.value_or(1 << 20);
  });
  // Maps each parent to its child placed last. The first child goes to the top and each later one
  // right below its predecessor, so tab orders 2, 0, 1 end up stacked as 0, 1, 2.
  std::map<std::optional<ControlId>, HWND> previous;
  for (const Control* c : order) {
    HWND hwnd = windowOf(c->id);
    auto it = previous.find(c->parent);
    SetWindowPos(hwnd, it == previous.end() ? HWND_TOP : it->second, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    previous[c->parent] = hwnd;
  }
  // Laid out for the monitor it opened on; WM_DPICHANGED follows moves.
  applyDpi(windowDpi(form_));
}

// dpi_ must be set before the rest, because fontFor() and placeControl() read it. The client area
// is scaled first and the frame added after: a design width of 300 becomes 450 pixels at 144 dpi,
// plus borders.
void PropertiesDialogView::applyDpi(unsigned dpi) {
  dpi_ = dpi;
  const dialog::Form& f = model_.form();
  SendMessageA(form_, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(f.font)), FALSE);
  for (const Control& c : model_.controls()) placeControl(c);
  const SIZE frame = frameSizeFor(scaleToDpi(f.clientWidth, dpi), scaleToDpi(f.clientHeight, dpi), kFormStyle,
                                  kFormExStyle, dpi);
  SetWindowPos(form_, nullptr, 0, 0, frame.cx, frame.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(form_, nullptr, TRUE);
}

void PropertiesDialogView::placeControl(const Control& c) {
  HWND hwnd = windowOf(c.id);
  if (!hwnd) return;
  // The font comes before the measuring, since the extent of the caption in this font goes into
  // the layout.
  HFONT font = fontFor(c.font);
  SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  const Control* parent = c.parent ? &model_.control(*c.parent) : nullptr;
  const LayoutBox box =
      layoutControl(c, parent, textExtent(hwnd, font, c.caption), systemMetricForDpi(SM_CXMENUCHECK, dpi_), dpi_);
  SetWindowPos(hwnd, nullptr, box.left, box.top, box.width, box.height, SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Sets the position only, never the size. Without an owner the form takes the model's own
// coordinates.
void PropertiesDialogView::placeForm() {
  if (!owner_) {
    const dialog::Form& f = model_.form();
    SetWindowPos(form_, nullptr, f.left, f.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  // Centred over the owner, kept inside the owner's monitor.
  RECT owner, form;
  GetWindowRect(owner_, &owner);
  GetWindowRect(form_, &form);
  const LONG width = form.right - form.left, height = form.bottom - form.top;
  // An owner from 100 to 900 and a form 400 wide give (100 + 900 - 400) / 2 = 300, which leaves
  // 200 on either side.
  LONG left = (owner.left + owner.right - width) / 2, top = (owner.top + owner.bottom - height) / 2;
  MONITORINFO mi = {};
  mi.cbSize = sizeof mi;
  if (GetMonitorInfoA(MonitorFromWindow(owner_, MONITOR_DEFAULTTONEAREST), &mi)) {
    // The maximum is applied last, so a form larger than the work area keeps its left and top
    // edges in view: with a work area from 0 to 800 and a width of 1000, the minimum gives at most
    // -200 and the maximum brings it back to 0.
    left = std::max(mi.rcWork.left, std::min(left, mi.rcWork.right - width));
    top = std::max(mi.rcWork.top, std::min(top, mi.rcWork.bottom - height));
  }
  SetWindowPos(form_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Runs on closing and again in the destructor; the flag keeps the second run from enabling an
// owner that something else has disabled since.
void PropertiesDialogView::releaseOwner() {
  // Before the dialog goes, so that the owner becomes active again.
  if (ownerDisabled_) EnableWindow(owner_, TRUE);
  ownerDisabled_ = false;
}

// The parent's window must exist already: windowOf() would give null otherwise, and a WS_CHILD
// window cannot be created without a parent.
void PropertiesDialogView::createControl(const Control& c) {
  const char* cls = "BUTTON";
  DWORD style = WS_CHILD | (c.visible ? WS_VISIBLE : 0);
  DWORD exStyle = 0;
  switch (c.kind) {
    case ControlKind::GroupBox:
      // The group box holds its controls as child windows, which clips them.
      style |= BS_GROUPBOX | WS_CLIPSIBLINGS;
      // Lets the Tab key step into the box's children, which IsDialogMessageA would otherwise pass
      // over.
      exStyle |= WS_EX_CONTROLPARENT;
      break;
    case ControlKind::RadioButton:
      // Not the automatic kind: the model decides the checked states.
      style |= BS_RADIOBUTTON | WS_TABSTOP;
      break;
    case ControlKind::CheckBox:
      style |= BS_CHECKBOX | WS_TABSTOP;
      break;
    case ControlKind::Label:
      cls = "STATIC";
      style |= SS_LEFT | SS_NOPREFIX;
      break;
    case ControlKind::LinkLabel:
      // Clickable, but never focused: no tab stop.
      cls = "STATIC";
      style |= SS_LEFT | SS_NOPREFIX | SS_NOTIFY;
      break;
  }
  // The rectangle and the font follow in placeControl, at the dialog's density.
  HWND parent = c.parent ? windowOf(*c.parent) : form_;
  HWND hwnd = CreateWindowExA(exStyle, cls, c.caption.c_str(), style, c.left, c.top, c.width, c.height, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdBase + int(c.id))), instance_,
                              nullptr);
  if (!hwnd) throw app::HostError("Could not create the Properties dialog's controls (" + lastErrorText() + ")");
  windows_[std::size_t(c.id)] = hwnd;
  if (c.kind == ControlKind::RadioButton || c.kind == ControlKind::CheckBox)
    SendMessageA(hwnd, BM_SETCHECK, c.checked ? BST_CHECKED : BST_UNCHECKED, 0);
  // The procedure and the id 1 together name the subclass, and the same pair removes it in
  // WM_NCDESTROY. The last argument hands this view to the static procedure.
  if (c.kind == ControlKind::GroupBox) SetWindowSubclass(hwnd, groupProc, 1, reinterpret_cast<DWORD_PTR>(this));
  if (c.kind == ControlKind::LinkLabel) SetWindowSubclass(hwnd, linkProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

// An id names the control that changed; nullopt stands for the form's position. Changes that come
// while there is no form are dropped.
void PropertiesDialogView::mirror(std::optional<ControlId> id) {
  if (!form_) return;
  if (!id) {
    placeForm();
    return;
  }
  const Control& c = model_.control(*id);
  HWND hwnd = windowOf(*id);
  if (!hwnd) return;
  SetWindowTextA(hwnd, c.caption.c_str());
  // SW_SHOWNA shows the control without activating it, so a mirrored change does not disturb the
  // focus.
  ShowWindow(hwnd, c.visible ? SW_SHOWNA : SW_HIDE);
  if (c.kind == ControlKind::RadioButton || c.kind == ControlKind::CheckBox)
    SendMessageA(hwnd, BM_SETCHECK, c.checked ? BST_CHECKED : BST_UNCHECKED, 0);
  // A new caption or font: labels follow their text.
  placeControl(c);
}

void PropertiesDialogView::showModal() {
  createWindows();
  // Needs the windows in place, since mirror() ignores changes while form_ is null.
  model_.create();
  // Over the owner also when the opening stopped before placing the dialog.
  if (owner_) placeForm();
  // Disabling the owner is what makes the dialog modal: its window takes no mouse or keyboard
  // input, though its messages are still dispatched by the loop below.
  if (owner_ && !ownerDisabled_) {
    EnableWindow(owner_, FALSE);
    ownerDisabled_ = true;
  }
  ShowWindow(form_, SW_SHOW);
  SetForegroundWindow(form_);
  // The dialog's own loop; it ends when the window is gone.
  MSG msg;
  // Closing clears form_ while a message is being dispatched, so this test ends the loop without
  // waiting for another message.
  while (form_ && IsWindow(form_)) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    // 0 means WM_QUIT and -1 an error. GetMessageA has taken the quit off the queue, so it is
    // posted again with its exit code; an error just ends the loop.
    if (got <= 0) {
      // Someone asked the program to end: leave that to the outer loop.
      if (got == 0) PostQuitMessage(int(msg.wParam));
      break;
    }
    // Handles Tab and the arrow keys. A message it accepts has been dispatched already and must
    // not be dispatched twice.
    if (!IsDialogMessageA(form_, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

void PropertiesDialogView::openAddress(const std::string& address) {
  ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// During the opening steps the form is still hidden; showMessageBox() then drops it as the owner
// and keeps the box on top.
void PropertiesDialogView::showError(const std::string& message) {
  showMessageBox(form_, message);
}

// Answers the WM_CTLCOLOR messages of the form and of the group boxes alike. The result is the
// background brush, which belongs to the system and must not be deleted.
LRESULT PropertiesDialogView::colourControl(HDC dc, HWND control) {
  // Every control sits on the button face; text in its font's colour.
  COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
  for (const Control& c : model_.controls())
    if (windowOf(c.id) == control) text = colourRef(c.font.colour);
  SetTextColor(dc, text);
  SetBkColor(dc, colourRef(model_.form().colour));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

LRESULT PropertiesDialogView::handleCommand(WPARAM wp, LPARAM) {
  const int index = LOWORD(wp) - kIdBase;
  const WORD code = HIWORD(wp);
  // Standard ids fall out here: Escape arrives as IDCANCEL, which is 2 and gives index -98.
  if (index < 0 || index >= dialog::kControlCount) return 0;
  // BN_CLICKED and STN_CLICKED share the value 0.
  if (code == BN_CLICKED) model_.click(ControlId(index));
  return 0;
}

// Messages that come before WM_NCCREATE find no view in the user data and get the default
// handling.
LRESULT CALLBACK PropertiesDialogView::formProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    // Set here and not from the result of CreateWindowExA, because handleForm() already passes
    // form_ to DefWindowProcA while the window is being created.
    static_cast<PropertiesDialogView*>(cs->lpCreateParams)->form_ = hwnd;
  }
  auto* self = reinterpret_cast<PropertiesDialogView*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  return self ? self->handleForm(message, wp, lp) : DefWindowProcA(hwnd, message, wp, lp);
}

LRESULT PropertiesDialogView::handleForm(UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_COMMAND:
      return handleCommand(wp, lp);
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return colourControl(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp));
    case WM_CLOSE:
      // Closing stores nothing: every choice is already stored.
      releaseOwner();
      DestroyWindow(form_);
      return 0;
    case WM_DPICHANGED: {
      // Moved to a monitor of another density: scale again, at the place
      // the system suggests.
      applyDpi(LOWORD(wp));
      // Only the position is taken from this rectangle, as applyDpi() has worked out the size
      // itself.
      const RECT* suggested = reinterpret_cast<const RECT*>(lp);
      SetWindowPos(form_, nullptr, suggested->left, suggested->top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    // The window's last message. Clearing form_ ends the loop in showModal(), and clearing the
    // user data cuts the window's link to this view; the handle is kept aside for the final
    // default call.
    case WM_NCDESTROY: {
      HWND hwnd = form_;
      form_ = nullptr;
      windows_.fill(nullptr);
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      return DefWindowProcA(hwnd, message, wp, lp);
    }
  }
  return DefWindowProcA(form_, message, wp, lp);
}

// Sits in front of the system's group box procedure. What the children report goes to the same
// handlers the form uses, and whatever is not answered here goes on to DefSubclassProc.
LRESULT CALLBACK PropertiesDialogView::groupProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp, UINT_PTR,
                                           DWORD_PTR data) {
  auto* self = reinterpret_cast<PropertiesDialogView*>(data);
  switch (message) {
    case WM_ERASEBKGND: {
      // A group box leaves its inside to the parent, which clips it away.
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(reinterpret_cast<HDC>(wp), &rc, GetSysColorBrush(COLOR_BTNFACE));
      // Nonzero tells the system that the background is done.
      return 1;
    }
    // A group box does not pass on what its controls report.
    case WM_COMMAND:
      return self->handleCommand(wp, lp);
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return self->colourControl(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp));
    case WM_NCDESTROY:
      // The subclass must come off before the window is gone; the message itself still goes down
      // the chain.
      RemoveWindowSubclass(hwnd, groupProc, 1);
      break;
  }
  return DefSubclassProc(hwnd, message, wp, lp);
}

void PropertiesDialogView::paintLink(HWND hwnd) {
  const Control& c = model_.control(ControlId::LinkLabel1);
  PAINTSTRUCT ps;
  // BeginPaint marks the area as painted; without it the system would keep sending WM_PAINT.
  HDC dc = BeginPaint(hwnd, &ps);
  RECT rc;
  GetClientRect(hwnd, &rc);
  FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ old = SelectObject(dc, fontFor(c.font));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colourRef(c.font.colour));
  DrawTextA(dc, c.caption.c_str(), -1, &rc, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK PropertiesDialogView::linkProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp, UINT_PTR,
                                          DWORD_PTR data) {
  auto* self = reinterpret_cast<PropertiesDialogView*>(data);
  switch (message) {
    case WM_PAINT:
      self->paintLink(hwnd);
      return 0;
    // TRUE ends the cursor handling here, so that no other procedure replaces the hand.
    case WM_SETCURSOR:
      SetCursor(LoadCursor(nullptr, IDC_HAND));
      return TRUE;
    case WM_MOUSEMOVE:
      // TrackMouseEvent reports one leave per request, so it is asked for on the first move only.
      // overLink_ holds back repeats until WM_MOUSELEAVE clears it, and the model thus hears of
      // each entry once.
      if (!self->overLink_) {
        self->overLink_ = true;
        TRACKMOUSEEVENT tme = {sizeof tme, TME_LEAVE, hwnd, 0};
        TrackMouseEvent(&tme);
        self->model_.hoverLink(true);
      }
      break;
    case WM_MOUSELEAVE:
      self->overLink_ = false;
      self->model_.hoverLink(false);
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, linkProc, 1);
      break;
  }
  return DefSubclassProc(hwnd, message, wp, lp);
}

}  // namespace win32
