// A window over the whole screen that never paints (its background is None): put under the
// overlay, it takes the place of a desktop or another program's window, so that the X server
// no longer repaints its own root window behind every pixel the guide gives up. The redraw
// measured over it is the program's own share. Runs until killed.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <xcb/xcb.h>

int main()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
    {
        std::fprintf(stderr, "backdrop: no X display\n");
        return 2;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    // Kept out of any window manager's hands, and below everything mapped after it.
    const uint32_t overrideRedirect = 1;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0,
                      screen->width_in_pixels, screen->height_in_pixels, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_OVERRIDE_REDIRECT,
                      &overrideRedirect);
    xcb_map_window(connection, window);
    xcb_flush(connection);
    // Mapped once the server has answered; then says so and waits.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    std::puts("mapped");
    std::fflush(stdout);
    pause();
    xcb_disconnect(connection);
    return 0;
}
