// x11close WINDOW - asks a top-level window to close the way a window
// manager does (ICCCM): a WM_DELETE_WINDOW client message. The window must
// list WM_DELETE_WINDOW in its WM_PROTOCOLS, or a manager would kill it instead.
// Exits 0 once the X server has taken the message; non-zero with a message
// on standard error when it was not sent.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  const auto length = static_cast<uint16_t>(std::strlen(name));  // atom names are short
  Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, length, name), nullptr),
                                       &std::free);
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

bool ListsProtocol(xcb_connection_t* c, xcb_window_t w, xcb_atom_t protocols, xcb_atom_t wanted) {
  Reply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, protocols, XCB_ATOM_ATOM, 0, 64), nullptr), &std::free);
  if (!reply || reply->format != 32) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  const int n = xcb_get_property_value_length(reply.get()) / 4;
  for (int i = 0; i < n; ++i) {
    if (atoms[i] == wanted) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: x11close WINDOW-ID\n");
    return 2;
  }
  char* end = nullptr;
  const unsigned long id = std::strtoul(argv[1], &end, 0);
  if (end == argv[1] || *end != '\0' || id == 0) {
    std::fprintf(stderr, "x11close: not a window id: %s\n", argv[1]);
    return 2;
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "x11close: cannot connect to the X display\n");
    return 1;
  }
  const auto window = static_cast<xcb_window_t>(id);
  const xcb_atom_t protocols = Atom(c, "WM_PROTOCOLS");
  const xcb_atom_t deleteWindow = Atom(c, "WM_DELETE_WINDOW");
  if (!ListsProtocol(c, window, protocols, deleteWindow)) {
    std::fprintf(stderr, "x11close: window 0x%lx does not take WM_DELETE_WINDOW\n", id);
    xcb_disconnect(c);
    return 3;
  }

  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = protocols;
  event.data.data32[0] = deleteWindow;
  event.data.data32[1] = XCB_CURRENT_TIME;
  // No event mask: the message goes to the window's owner, as ICCCM says.
  // Checked: the reply to the check comes only after the server has handled
  // the request, so the message is delivered before we hang up. A request
  // still unread when the client disconnects is dropped by the server.
  const xcb_void_cookie_t cookie = xcb_send_event_checked(c, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                                          reinterpret_cast<const char*>(&event));
  Reply<xcb_generic_error_t> error(xcb_request_check(c, cookie), &std::free);
  if (error) {
    std::fprintf(stderr, "x11close: the X server refused the close message for window 0x%lx (X error %d)\n", id,
                 error->error_code);
    xcb_disconnect(c);
    return 4;
  }
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "x11close: the connection to the X display broke while sending the close message\n");
    xcb_disconnect(c);
    return 1;
  }
  xcb_disconnect(c);
  return 0;
}
