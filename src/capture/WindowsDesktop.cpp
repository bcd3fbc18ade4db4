#include "capture/WindowsDesktop.h"

#include <windows.h>

namespace capture
{

QRect VirtualScreen()
{
    return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
            GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

QString DesktopNotShown()
{
    // While the workstation is locked, or a permission prompt is up, the input desktop is
    // Windows' secure one ("Winlogon"), which a user's program may not open.
    HDESK input = OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS);
    if (!input)
    {
        if (GetLastError() == ERROR_ACCESS_DENIED)
            return QStringLiteral("the workstation is locked or Windows shows a permission "
                                  "prompt");
        return {};
    }
    wchar_t name[64] = {};
    DWORD needed = 0;
    const bool named = GetUserObjectInformationW(input, UOI_NAME, name, sizeof name, &needed);
    CloseDesktop(input);
    if (named && lstrcmpiW(name, L"Default") != 0)
        return QStringLiteral("the workstation is locked or Windows shows a permission prompt");
    return {};
}

QString WindowsErrorText(unsigned long code)
{
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString result = length ? QString::fromWCharArray(text, static_cast<int>(length)).trimmed()
                            : QStringLiteral("error 0x%1").arg(code, 8, 16, QLatin1Char('0'));
    LocalFree(text);
    return result;
}

} // namespace capture
