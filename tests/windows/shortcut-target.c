/* Prints what a Windows shortcut (.lnk) starts, as Windows' shell reads it: the target's path
 * on the first line, its arguments on the second.
 *
 * usage: shortcut-target.exe SHORTCUT.lnk
 */
#define COBJMACROS
#include <objbase.h>
#include <shlobj.h>
#include <stdio.h>
#include <windows.h>

int main(int argc, char **argv)
{
    if (argc != 2)
    {
        fputs("usage: shortcut-target.exe SHORTCUT.lnk\n", stderr);
        return 2;
    }
    wchar_t path[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, argv[1], -1, path, MAX_PATH);
    CoInitialize(NULL);
    IShellLinkW *link = NULL;
    IPersistFile *file = NULL;
    int status = 1;
    if (SUCCEEDED(CoCreateInstance(&CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, &IID_IShellLinkW,
                                   (void **)&link)) &&
        SUCCEEDED(IShellLinkW_QueryInterface(link, &IID_IPersistFile, (void **)&file)) &&
        SUCCEEDED(IPersistFile_Load(file, path, STGM_READ)))
    {
        wchar_t target[MAX_PATH] = L"", arguments[1024] = L"";
        IShellLinkW_GetPath(link, target, MAX_PATH, NULL, SLGP_RAWPATH);
        IShellLinkW_GetArguments(link, arguments, 1024);
        printf("%ls\n%ls\n", target, arguments);
        status = 0;
    }
    else
        fprintf(stderr, "shortcut-target: cannot read %s\n", argv[1]);
    if (file)
        IPersistFile_Release(file);
    if (link)
        IShellLinkW_Release(link);
    CoUninitialize();
    return status;
}
