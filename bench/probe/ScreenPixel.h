#pragma once

#include <cstdint>
#include <sys/types.h>
#include <vector>
#include <xcb/xcb.h>

// The probe's own connection to the X server: reads one pixel of the screen and asks a
// program's windows to close as the window manager's close button would.
class ScreenPixel
{
  public:
    ScreenPixel();
    ~ScreenPixel();
    ScreenPixel(const ScreenPixel &) = delete;
    ScreenPixel &operator=(const ScreenPixel &) = delete;

    bool Connected() const { return m_screen != nullptr; }
    // The pixel's colour as 0xRRGGBB, or -1 if it could not be read.
    long At(int x, int y);
    // Sends WM_DELETE_WINDOW to every top-level window that names pid as its owner; returns
    // how many it found.
    int AskToClose(pid_t pid);

  private:
    xcb_atom_t Atom(const char *name);
    std::vector<xcb_window_t> Children(xcb_window_t parent);
    bool OwnedBy(xcb_window_t window, xcb_atom_t pidAtom, pid_t pid);

    xcb_connection_t *m_connection = nullptr;
    xcb_screen_t *m_screen = nullptr;
};
