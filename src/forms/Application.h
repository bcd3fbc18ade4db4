#pragma once

#include <QString>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class QApplication;
class QWidget;
class TForm;
class MouseReleaseRouting;

// The application object: creates the forms in order, runs the event loop, and ends it on a
// terminate request once the events already waiting have been dispatched. It owns the forms
// and destroys them in reverse order of creation.
class TApplication
{
  public:
    // programPath is argv[0], so that the title follows the executable's name.
    explicit TApplication(char *programPath = nullptr);
    ~TApplication();
    TApplication(const TApplication &) = delete;
    TApplication &operator=(const TApplication &) = delete;

    void Initialize();

    // The global variable holds the new form before any code of the form runs. The class
    // is the variable's unless given; `arguments` go to its constructor.
    template <class TFormClass = void, class TVariable, class... Arguments>
    void CreateForm(TVariable *&reference, Arguments &&...arguments)
    {
        using TClass = std::conditional_t<std::is_void_v<TFormClass>, TVariable, TFormClass>;
        auto *form = new TClass(std::forward<Arguments>(arguments)...);
        reference = form;
        Adopt(form);
    }

    void Run();
    void Terminate();
    void RestoreMinimisedForms();
    bool Terminated() const { return m_terminated; }
    TForm *MainForm() const { return m_mainForm; }
    // The executable's file name without directory and extension.
    QString Title() const;

  private:
    void Adopt(TForm *form);
    static void BringToFront(QWidget *window);
    void BringToFrontOnceAllShown();

    int m_argc = 1;
    char m_defaultName[32] = "sparvel-mask-guide";
    char *m_argv[2] = {m_defaultName, nullptr};
    std::unique_ptr<QApplication> m_ownApplication;
    std::unique_ptr<MouseReleaseRouting> m_mouseRouting;
    std::vector<TForm *> m_forms;
    TForm *m_mainForm = nullptr;
    bool m_terminated = false;
};

extern TApplication *Application;
