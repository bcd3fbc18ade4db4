/* Prints what Windows itself holds about the program's two windows: each window's outer
 * rectangle, its client area, which one is the foreground window and their order from the top.
 * Under Wine these are Wine's own records, the ones a Windows program sees, whatever the X
 * window manager draws around them.
 *
 * usage: window-report.exe TITLE...
 * output, one line each:
 *   window TITLE outer LEFT TOP RIGHT BOTTOM client LEFT TOP WIDTH HEIGHT
 *   missing TITLE
 *   foreground TITLE            (or "foreground other")
 *   order TITLE / TITLE...      (the named windows, topmost first)
 */
#include <stdio.h>
#include <string.h>
#include <windows.h>

static int title_index(HWND window, int count, char **titles)
{
    char text[256];
    if (!IsWindowVisible(window) || GetWindowTextA(window, text, sizeof text) <= 0)
        return -1;
    for (int i = 0; i < count; ++i)
        if (strcmp(text, titles[i]) == 0)
            return i;
    return -1;
}

static void report_window(const char *title)
{
    HWND window = FindWindowA(NULL, title);
    RECT outer, client;
    POINT origin = {0, 0};
    if (!window || !GetWindowRect(window, &outer) || !GetClientRect(window, &client) ||
        !ClientToScreen(window, &origin))
    {
        printf("missing %s\n", title);
        return;
    }
    printf("window %s outer %ld %ld %ld %ld client %ld %ld %ld %ld\n", title, outer.left, outer.top,
           outer.right, outer.bottom, origin.x, origin.y, client.right - client.left,
           client.bottom - client.top);
}

int main(int argc, char **argv)
{
    const int count = argc - 1;
    char **titles = argv + 1;
    for (int i = 0; i < count; ++i)
        report_window(titles[i]);

    const int foreground = title_index(GetForegroundWindow(), count, titles);
    printf("foreground %s\n", foreground >= 0 ? titles[foreground] : "other");

    printf("order");
    const char *separator = " ";
    for (HWND window = GetTopWindow(NULL); window; window = GetWindow(window, GW_HWNDNEXT))
    {
        const int i = title_index(window, count, titles);
        if (i >= 0)
        {
            printf("%s%s", separator, titles[i]);
            separator = " / ";
        }
    }
    printf("\n");
    return 0;
}
