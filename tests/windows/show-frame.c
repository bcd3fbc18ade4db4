/* Shows a picture at an exact place on a black full-screen window titled "Star Frame": the
 * camera view a capture program would show, for the live reading under Wine. What to show is
 * read from a control file, polled ten times a second, so that the test can move the picture
 * or change it without starting another window:
 *   X Y PICTURE.bmp      draw that picture with its top left at (X, Y) on the screen
 *   quit                 close the window and end
 *
 * usage: show-frame.exe CONTROL-FILE
 */
#include <stdio.h>
#include <string.h>
#include <windows.h>

static const char *control_path;
static char shown[MAX_PATH + 64];
static HBITMAP picture;
static int picture_x, picture_y;

static void read_control(HWND window)
{
    char line[MAX_PATH + 64] = "";
    FILE *file = fopen(control_path, "r");
    if (!file)
        return;
    if (!fgets(line, sizeof line, file))
        line[0] = '\0';
    fclose(file);
    line[strcspn(line, "\r\n")] = '\0';
    if (strcmp(line, shown) == 0)
        return;
    strcpy(shown, line);
    if (strcmp(line, "quit") == 0)
    {
        DestroyWindow(window);
        return;
    }
    int x, y, used = 0;
    if (sscanf(line, "%d %d %n", &x, &y, &used) != 2 || used == 0)
        return;
    HBITMAP loaded = (HBITMAP)LoadImageA(NULL, line + used, IMAGE_BITMAP, 0, 0,
                                         LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    if (!loaded)
    {
        fprintf(stderr, "show-frame: cannot load %s\n", line + used);
        return;
    }
    if (picture)
        DeleteObject(picture);
    picture = loaded;
    picture_x = x;
    picture_y = y;
    InvalidateRect(window, NULL, TRUE);
}

static void paint(HWND window)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT all;
    GetClientRect(window, &all);
    FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    if (picture)
    {
        BITMAP info;
        GetObject(picture, sizeof info, &info);
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ previous = SelectObject(source, picture);
        BitBlt(dc, picture_x, picture_y, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
        SelectObject(source, previous);
        DeleteDC(source);
    }
    EndPaint(window, &ps);
}

static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l)
{
    switch (message)
    {
    case WM_TIMER:
        read_control(window);
        return 0;
    case WM_ERASEBKGND:
        return 1; /* painted whole in WM_PAINT */
    case WM_PAINT:
        paint(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, w, l);
}

int main(int argc, char **argv)
{
    if (argc != 2)
    {
        fputs("usage: show-frame.exe CONTROL-FILE\n", stderr);
        return 2;
    }
    control_path = argv[1];
    /* Screen pixels are picture pixels at any display scaling. */
    SetProcessDPIAware();
    WNDCLASSA type = {0};
    type.lpfnWndProc = window_procedure;
    type.hInstance = GetModuleHandleA(NULL);
    type.hCursor = LoadCursor(NULL, IDC_ARROW);
    type.lpszClassName = "SparvelStarFrame";
    RegisterClassA(&type);
    HWND window = CreateWindowExA(0, type.lpszClassName, "Star Frame", WS_POPUP, 0, 0,
                                  GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                  NULL, NULL, type.hInstance, NULL);
    read_control(window);
    ShowWindow(window, SW_SHOW);
    SetTimer(window, 1, 100, NULL);
    MSG message;
    while (GetMessageA(&message, NULL, 0, 0) > 0)
    {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    if (picture)
        DeleteObject(picture);
    return 0;
}
