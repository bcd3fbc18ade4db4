#include "MainForm.h"
#include "SparvelMaskControls.h"
#include "forms/Application.h"
#include "forms/WindowSystem.h"

int main(int, char *argv[])
{
    PreferX11OnWayland();
    TApplication application(argv[0]);
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Application->Run();
    return 0;
}
