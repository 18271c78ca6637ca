/*
 * Builds GTK widgets from the dialog model's controls, sends the user's clicks to the model and
 * copies the model's state back to the widgets. The model holds the truth: a toggle or a press
 * calls click on it, and sync writes the result out, while a flag keeps those writes from counting
 * as new clicks. The density is found first, from the environment and the X display, because the
 * style sheet, the text measurements and the places all scale by it. The view runs its own main
 * loop until the window is closed.
 */
#include "platform/linux/properties_dialog.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dialog/desktop_density.h"
#include "dialog/dialog_host.h"
#include "dialog/layout.h"
#include "dialog/properties_dialog.h"
#include "platform/linux/message_box.h"

// Last: Xlib's macros (None, Font) would otherwise meet the dialog's names.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace linux_shell {
namespace {

using dialog::Control;
using dialog::ControlId;
using dialog::ControlKind;

// A radio or check glyph and the space after it, in design pixels.
constexpr int kGlyph = 12;
constexpr int kGlyphMargin = 4;
// The longest settings property read; a daemon's is a few hundred bytes.
constexpr long kMostXSettingsWords = 16384;

// The property the screen's settings daemon keeps on its window; false
// when there is no daemon or its property cannot be read whole.  The owner
// may go between the calls: its errors are caught, not fatal.
bool readXSettings(GdkDisplay* display, Display* dpy, std::vector<std::uint8_t>& out) {
  // The selection is named for the screen: screen 0 gives _XSETTINGS_S0, and its owner is the
  // daemon's window.
  const std::string selectionName = "_XSETTINGS_S" + std::to_string(DefaultScreen(dpy));
  const Atom selection = XInternAtom(dpy, selectionName.c_str(), False);
  const Atom settings = XInternAtom(dpy, "_XSETTINGS_SETTINGS", False);
  gdk_x11_display_error_trap_push(display);
  const Window owner = XGetSelectionOwner(dpy, selection);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // With no owner nothing is asked, and BadWindow only serves as a status other than Success. The
  // length counts units of 32 bits, so 16384 of them allow 65536 bytes.
  const int status = owner == None ? BadWindow
                                   : XGetWindowProperty(dpy, owner, settings, 0, kMostXSettingsWords, False, settings,
                                                        &type, &format, &count, &after, &data);
  // Popping the trap waits for the server where needed, so an error from the calls above is known
  // before the data is judged.
  const bool failed = gdk_x11_display_error_trap_pop(display) != 0;
  // after is the number of bytes left unread: a property over the limit is refused, not used cut
  // short. Format 8 makes count a number of bytes, which the copy relies on.
  const bool whole = status == Success && !failed && data && type == settings && format == 8 && after == 0;
  if (whole) out.assign(data, data + count);
  if (data) XFree(data);
  return whole;
}

// The described font and controls as small as the described sizes (the
// theme's padding would push them out of place), at the desktop's density.
std::string styleAt(unsigned dpi) {
  const auto px = [dpi](int v) { return std::to_string(dialog::scaleToDpi(v, dpi)) + "px"; };
  const dialog::Font font;
  // The selectors match the name that build gives the window. They must, because the provider is
  // installed for the whole screen and would otherwise restyle other GTK windows of the process.
  return "#properties, #properties * {\n"
         "  font-family: \"MS Sans Serif\", \"Microsoft Sans Serif\", sans-serif;\n"
         "  font-size: " + px(-font.height) + ";\n"
         "}\n"
         "#properties radiobutton, #properties checkbutton { padding: 0; min-height: 0; }\n"
         "#properties radio, #properties check {\n"
         "  min-width: " + px(kGlyph) + "; min-height: " + px(kGlyph) + "; margin: 0 " + px(kGlyphMargin) +
         " 0 0; padding: 0;\n"
         "}\n"
         "#properties frame > label { padding: 0 " + px(2) + "; }\n";
}

// The desktop's density: the settings daemon's, else the Xft.dpi resource,
// else the design's; GDK_SCALE and GDK_DPI_SCALE as GTK takes them.
unsigned desktopDpiOf(GdkDisplay* display) {
  dialog::DensitySources sources;
  if (const char* v = std::getenv("GDK_SCALE")) sources.gdkScale = v;
  if (const char* v = std::getenv("GDK_DPI_SCALE")) sources.gdkDpiScale = v;
  // Declared outside the branch so that the bytes live until desktopDpi has read the sources, even
  // if these only refer to them.
  std::vector<std::uint8_t> xsettings;
  if (GDK_IS_X11_DISPLAY(display)) {
    Display* dpy = gdk_x11_display_get_xdisplay(display);
    if (readXSettings(display, dpy, xsettings)) sources.xsettings = xsettings;
    if (const char* resources = XResourceManagerString(dpy)) sources.resources = resources;
  }
  return dialog::desktopDpi(sources);
}

}  // namespace

// These stand outside the unnamed namespaces, which would give them internal linkage and cut them
// off from their definition.
extern const std::uint8_t kProgramIcon[];
extern const std::size_t kProgramIconSize;

namespace {

// The program's 32 x 32 icon; nullptr where it was not built in.
GdkPixbuf* programIcon() {
  if (kProgramIconSize == 0) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GdkPixbuf* icon = nullptr;
  if (gdk_pixbuf_loader_write(loader, kProgramIcon, kProgramIconSize, nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    icon = gdk_pixbuf_loader_get_pixbuf(loader);
    // The loader only lends its pixbuf. The added reference keeps the icon alive past the unref
    // below, and the caller has to release it.
    if (icon) g_object_ref(icon);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return icon;
}

// GTK keeps the bare this pointer as signal data, so a view must stay at its address until run has
// destroyed the window.
class GtkPropertiesView final : public dialog::DialogHost {
 public:
  explicit GtkPropertiesView(settings::KeyStore& store) : model_(store, *this) {}

  void run();

  void openAddress(const std::string& address) override {
    // The desktop's default handler, started directly: no shell sees the
    // address.
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) {
      std::fprintf(stderr, "Cannot open %s: %s\n", address.c_str(),
                   error ? error->message : "no handler");
      if (error) g_error_free(error);
    }
  }

  void showError(const std::string& message) override { showMessageBox(message); }

 private:
  void build();
  GtkWidget* make(const Control& c);
  void place(const Control& c);
  int px(int design) const { return dialog::scaleToDpi(design, dpi_); }
  GtkWidget* container(const Control& c);
  void sync(const Control& c);
  void syncAll();
  void userToggled(ControlId id);
  std::string linkMarkup(const Control& c) const;

  static void onToggled(GtkToggleButton* button, gpointer self);
  static gboolean onLinkCrossing(GtkWidget* widget, GdkEventCrossing* event, gpointer self);
  static gboolean onLinkPress(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer loop);

  dialog::PropertiesDialog model_;
  GtkWidget* window_ = nullptr;
  GtkWidget* root_ = nullptr;
  // These three arrays are indexed by the number of the ControlId, so the ids must lie from 0 to
  // kControlCount - 1. Entries that a kind of control does not use stay null.
  std::array<GtkWidget*, dialog::kControlCount> widgets_{};  // the control itself
  std::array<GtkWidget*, dialog::kControlCount> labels_{};   // labels and the link's text
  std::array<GtkWidget*, dialog::kControlCount> holders_{};  // a group box's fixed layout
  GSList* radioGroups_[3] = {nullptr, nullptr, nullptr};
  // True while sync writes to a widget; onToggled then ignores the signal.
  bool syncing_ = false;
  // build sets this before the first use of px; a later change would not move widgets already
  // placed.
  unsigned dpi_ = dialog::kDesignDpi;
};

// The caption is escaped because a bare & or < in it would make the markup invalid. A colour other
// than Blue comes out as #000080.
std::string GtkPropertiesView::linkMarkup(const Control& c) const {
  const char* colour = c.font.colour == dialog::Colour::Blue ? "#0000FF" : "#000080";
  gchar* text = g_markup_escape_text(c.caption.c_str(), -1);
  std::string markup = std::string("<span foreground=\"") + colour + "\"" +
                       (c.font.underline ? " underline=\"single\"" : "") + ">" + text + "</span>";
  g_free(text);
  return markup;
}

// A child goes into its group box's layout, so its place counts from the corner of the box and not
// of the window.
GtkWidget* GtkPropertiesView::container(const Control& c) {
  return c.parent ? holders_[std::size_t(*c.parent)] : root_;
}

// Creates the widget for one control, records it under its id and places it. The label is recorded
// too, as place measures that and not the whole widget.
GtkWidget* GtkPropertiesView::make(const Control& c) {
  const std::size_t i = std::size_t(c.id);
  const int width = px(c.width), height = px(c.height);
  GtkWidget* w = nullptr;
  switch (c.kind) {
    case ControlKind::Label:
      w = labels_[i] = gtk_label_new(c.caption.c_str());
      gtk_label_set_xalign(GTK_LABEL(w), 0.0f);
      break;
    case ControlKind::GroupBox: {
      // The frame and the box's children share this fixed layout. Children put inside the frame
      // itself would be shifted by its border and caption.
      w = holders_[i] = gtk_fixed_new();
      gtk_widget_set_size_request(w, width, height);
      GtkWidget* frame = gtk_frame_new(c.caption.c_str());
      gtk_widget_set_size_request(frame, width, height);
      gtk_fixed_put(GTK_FIXED(w), frame, 0, 0);
      break;
    }
    case ControlKind::RadioButton: {
      // The clamp keeps the index within the three lists: a group of 5 uses list 2, and -1 uses
      // list 0.
      GSList*& group = radioGroups_[std::clamp(c.radioGroup, 0, 2)];
      w = gtk_radio_button_new_with_label(group, c.caption.c_str());
      labels_[i] = gtk_bin_get_child(GTK_BIN(w));
      // Adding a button changes the head of GTK's list, so the head is fetched again for the next
      // button to join.
      group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(w));
      g_signal_connect(w, "toggled", G_CALLBACK(onToggled), this);
      break;
    }
    case ControlKind::CheckBox:
      w = gtk_check_button_new_with_label(c.caption.c_str());
      labels_[i] = gtk_bin_get_child(GTK_BIN(w));
      g_signal_connect(w, "toggled", G_CALLBACK(onToggled), this);
      break;
    case ControlKind::LinkLabel: {
      // A label has no window of its own to receive pointer events; the event box around it
      // provides one.
      w = gtk_event_box_new();
      labels_[i] = gtk_label_new(nullptr);
      gtk_label_set_xalign(GTK_LABEL(labels_[i]), 0.0f);
      gtk_container_add(GTK_CONTAINER(w), labels_[i]);
      gtk_widget_set_can_focus(w, FALSE);
      gtk_widget_add_events(w, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK |
                                   GDK_BUTTON_PRESS_MASK);
      g_signal_connect(w, "enter-notify-event", G_CALLBACK(onLinkCrossing), this);
      g_signal_connect(w, "leave-notify-event", G_CALLBACK(onLinkCrossing), this);
      g_signal_connect(w, "button-press-event", G_CALLBACK(onLinkPress), this);
      break;
    }
  }
  gtk_widget_set_name(w, c.name.c_str());
  widgets_[i] = w;
  // In the window first, so that the text is measured in the dialog's font.
  gtk_fixed_put(GTK_FIXED(container(c)), w, px(c.left), px(c.top));
  place(c);
  return w;
}

// Called again whenever a label's or the link's text is set, since the box depends on the measured
// text. A group box keeps the size it got in make.
void GtkPropertiesView::place(const Control& c) {
  const std::size_t i = std::size_t(c.id);
  GtkWidget* w = widgets_[i];
  if (!w || c.kind == ControlKind::GroupBox) return;
  dialog::TextSize text;
  gtk_widget_get_preferred_width(labels_[i], nullptr, &text.width);
  gtk_widget_get_preferred_height(labels_[i], nullptr, &text.height);
  const Control* parent = c.parent ? &model_.control(*c.parent) : nullptr;
  // The glyph and its margin, 12 + 4 = 16 design pixels, are the room that styleAt gives the
  // indicator; the two have to agree.
  dialog::LayoutBox box = dialog::layoutControl(c, parent, text, px(kGlyph + kGlyphMargin), dpi_);
  // If px changes nothing, a parent 100 wide and a button at 10 leave at most 98 - 10 = 88. The
  // floor of 1 matters for a button that starts past the edge: GTK reads a request of -1 as no
  // request at all.
  if (parent && c.kind != ControlKind::Label && c.kind != ControlKind::LinkLabel) {
    // A group box clips its buttons at its inner edge.
    box.width = std::max(1, std::min(box.width, px(parent->width - 2) - box.left));
    box.height = std::max(1, std::min(box.height, px(parent->height - 2) - box.top));
  }
  gtk_widget_set_size_request(w, box.width, box.height);
  gtk_fixed_move(GTK_FIXED(container(c)), w, box.left, box.top);
}

// The order counts: the window supplies the display for the density, and the style must be
// installed before make measures any text.
void GtkPropertiesView::build() {
  const dialog::Form& form = model_.form();
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window_, "properties");
  gtk_window_set_title(GTK_WINDOW(window_), form.caption.c_str());
  gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
  gtk_window_set_modal(GTK_WINDOW(window_), TRUE);
  if (GdkPixbuf* icon = programIcon()) {
    gtk_window_set_icon(GTK_WINDOW(window_), icon);
    g_object_unref(icon);
  }

  // Laid out at the desktop's density; GTK's own window scale comes on top.
  dpi_ = desktopDpiOf(gtk_widget_get_display(window_));
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, styleAt(dpi_).c_str(), -1, nullptr);
  gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window_),
                                            GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);

  root_ = gtk_fixed_new();
  gtk_widget_set_size_request(root_, px(form.clientWidth), px(form.clientHeight));
  gtk_container_add(GTK_CONTAINER(window_), root_);
  // Controls are made in the model's order, so a group box has to come before its children:
  // container needs its holder.
  for (const Control& c : model_.controls()) make(c);
  gtk_window_move(GTK_WINDOW(window_), form.left, form.top);
  syncAll();
}

void GtkPropertiesView::sync(const Control& c) {
  const std::size_t i = std::size_t(c.id);
  GtkWidget* w = widgets_[i];
  if (!w) return;
  // Setting a toggle button emits its signal within the call. Without the flag, that would go back
  // to the model as a click.
  syncing_ = true;
  switch (c.kind) {
    case ControlKind::Label:
      gtk_label_set_text(GTK_LABEL(labels_[i]), c.caption.c_str());
      place(c);  // sized to its text
      break;
    case ControlKind::RadioButton:
    case ControlKind::CheckBox:
      // A radio group always has one button on in GTK: setting the checked
      // one unchecks the rest, as the model does.
      if (c.checked || c.kind == ControlKind::CheckBox)
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), c.checked);
      break;
    case ControlKind::LinkLabel:
      gtk_label_set_markup(GTK_LABEL(labels_[i]), linkMarkup(c).c_str());
      place(c);
      break;
    case ControlKind::GroupBox:
      break;
  }
  gtk_widget_set_visible(w, c.visible);
  syncing_ = false;
}

void GtkPropertiesView::syncAll() {
  for (const Control& c : model_.controls()) sync(c);
}

// With A checked and B clicked, A reports inactive and is dropped, while B reports active, is
// still unchecked in the model and becomes the click.
void GtkPropertiesView::userToggled(ControlId id) {
  const Control& c = model_.control(id);
  const bool active = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widgets_[std::size_t(id)]));
  // The button that a radio click unchecks reports too; only the one that
  // became checked is the user's click.
  if (c.kind == ControlKind::RadioButton && !active) return;
  // The model already has this button checked, so there is nothing to tell it.
  if (c.kind == ControlKind::RadioButton && c.checked) return;
  model_.click(id);
  // All controls are written again, because one click can change others besides the one clicked.
  syncAll();
}

void GtkPropertiesView::onToggled(GtkToggleButton* button, gpointer self) {
  auto* view = static_cast<GtkPropertiesView*>(self);
  if (view->syncing_) return;
  for (std::size_t i = 0; i < view->widgets_.size(); ++i)
    if (view->widgets_[i] == GTK_WIDGET(button)) view->userToggled(ControlId(i));
}

gboolean GtkPropertiesView::onLinkCrossing(GtkWidget*, GdkEventCrossing* event, gpointer self) {
  // Crossings into and out of the label inside do not count.
  if (event->detail == GDK_NOTIFY_INFERIOR) return FALSE;
  static_cast<GtkPropertiesView*>(self)->model_.hoverLink(event->type == GDK_ENTER_NOTIFY);
  return FALSE;
}

gboolean GtkPropertiesView::onLinkPress(GtkWidget*, GdkEventButton* event, gpointer self) {
  // GTK reports a double click as two plain presses and an extra event of another type; the test
  // on the type keeps that extra one from counting as a third click.
  if (event->type == GDK_BUTTON_PRESS && event->button == 1)
    static_cast<GtkPropertiesView*>(self)->model_.click(ControlId::LinkLabel1);
  return TRUE;
}

// TRUE keeps GTK from destroying the window, which run still uses and destroys after the loop.
gboolean GtkPropertiesView::onDelete(GtkWidget*, GdkEvent*, gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return TRUE;
}

// The widgets exist before onChange is set, and onChange is set before create, so a change
// reported from there finds its widget.
void GtkPropertiesView::run() {
  build();
  model_.onChange = [this](std::optional<ControlId> id) {
    if (id) {
      sync(model_.control(*id));
    } else {
      gtk_window_move(GTK_WINDOW(window_), model_.form().left, model_.form().top);
    }
  };
  model_.create();

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_signal_connect(window_, "delete-event", G_CALLBACK(onDelete), loop);
  gtk_widget_show_all(window_);
  syncAll();  // show_all shows the hidden ones too
  GtkWidget* link = widgets_[std::size_t(ControlId::LinkLabel1)];
  GdkCursor* hand = gdk_cursor_new_from_name(gtk_widget_get_display(link), "pointer");
  if (hand) {
    // The link has a GDK window only once it is realized, so the cursor has to wait until the
    // window is shown.
    gdk_window_set_cursor(gtk_widget_get_window(link), hand);
    g_object_unref(hand);
  }
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  // Cleared before the widgets go, so that no later change reaches a destroyed one.
  model_.onChange = nullptr;
  gtk_widget_destroy(window_);
  while (gtk_events_pending()) gtk_main_iteration();
}

}  // namespace

void runPropertiesDialog(settings::KeyStore& store) {
  // Asked before the view exists, since GTK cannot make a window without a display.
  if (!gtkAvailable()) {
    std::fprintf(stderr, "The Properties dialog needs a display.\n");
    return;
  }
  GtkPropertiesView view(store);
  view.run();
}

}  // namespace linux_shell
