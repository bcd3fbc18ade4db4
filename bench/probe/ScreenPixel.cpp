#include "ScreenPixel.h"

#include <cstdlib>
#include <cstring>
#include <vector>

ScreenPixel::ScreenPixel()
{
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection))
        return;
    m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
}

ScreenPixel::~ScreenPixel()
{
    xcb_disconnect(m_connection);
}

long ScreenPixel::At(int x, int y)
{
    const auto cookie = xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_screen->root,
                                      static_cast<int16_t>(x), static_cast<int16_t>(y), 1, 1, ~0u);
    xcb_get_image_reply_t *reply = xcb_get_image_reply(m_connection, cookie, nullptr);
    if (reply == nullptr)
        return -1;
    uint32_t pixel = 0;
    if (xcb_get_image_data_length(reply) >= 4)
        std::memcpy(&pixel, xcb_get_image_data(reply), 4);
    std::free(reply);
    return static_cast<long>(pixel & 0xFFFFFFu);
}

xcb_atom_t ScreenPixel::Atom(const char *name)
{
    const auto cookie =
        xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(m_connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return atom;
}

std::vector<xcb_window_t> ScreenPixel::Children(xcb_window_t parent)
{
    std::vector<xcb_window_t> children;
    xcb_query_tree_reply_t *tree =
        xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, parent), nullptr);
    if (tree == nullptr)
        return children;
    const xcb_window_t *first = xcb_query_tree_children(tree);
    children.assign(first, first + xcb_query_tree_children_length(tree));
    std::free(tree);
    return children;
}

bool ScreenPixel::OwnedBy(xcb_window_t window, xcb_atom_t pidAtom, pid_t pid)
{
    const auto cookie = xcb_get_property(m_connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1);
    xcb_get_property_reply_t *owner = xcb_get_property_reply(m_connection, cookie, nullptr);
    const bool ours =
        owner != nullptr && xcb_get_property_value_length(owner) == 4 &&
        *static_cast<uint32_t *>(xcb_get_property_value(owner)) == static_cast<uint32_t>(pid);
    std::free(owner);
    return ours;
}

int ScreenPixel::AskToClose(pid_t pid)
{
    const xcb_atom_t pidAtom = Atom("_NET_WM_PID");
    const xcb_atom_t protocols = Atom("WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = Atom("WM_DELETE_WINDOW");
    // A window manager puts each top-level window inside a frame of its own: look one level
    // below the root's children as well.
    std::vector<xcb_window_t> windows = Children(m_screen->root);
    for (const xcb_window_t frame : Children(m_screen->root))
        for (const xcb_window_t child : Children(frame))
            windows.push_back(child);
    int asked = 0;
    for (const xcb_window_t window : windows)
    {
        if (!OwnedBy(window, pidAtom, pid))
            continue;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        message.data.data32[0] = deleteWindow;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char *>(&message));
        ++asked;
    }
    xcb_flush(m_connection);
    return asked;
}
