#include "Application.h"

#include "Form.h"
#include "MouseReleaseRouting.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <memory>

TApplication *Application = nullptr;

TApplication::TApplication(char *programPath)
{
    if (programPath)
        m_argv[0] = programPath;
    Application = this;
}

TApplication::~TApplication()
{
    for (auto it = m_forms.rbegin(); it != m_forms.rend(); ++it)
        delete *it;
    m_forms.clear();
    m_mouseRouting.reset();
    m_ownApplication.reset();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize()
{
    // The program takes no arguments, so Qt is given none either.
    if (!QApplication::instance())
        m_ownApplication = std::make_unique<QApplication>(m_argc, m_argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/sparvel-mask-guide.png")));
    m_mouseRouting = std::make_unique<MouseReleaseRouting>();
    qApp->installEventFilter(m_mouseRouting.get());
}

QString TApplication::Title() const
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void TApplication::Adopt(TForm *form)
{
    m_forms.push_back(form);
    form->RunCreation();
    form->ShowAfterCreation();
    if (!m_mainForm)
    {
        m_mainForm = form;
        // The task bar shows the main window's title, which is the application's.
        form->setWindowTitle(Title());
    }
}

void TApplication::Run()
{
    if (m_mainForm)
    {
        m_mainForm->show();
        BringToFront(m_mainForm);
        BringToFrontOnceAllShown();
    }
    if (!m_terminated)
        QApplication::exec();
}

void TApplication::BringToFront(QWidget *window)
{
    window->raise();
    window->activateWindow();
}

// The window manager maps the windows only once the loop runs and puts each new one on top,
// so the main window is brought up again when every form is on the screen.
void TApplication::BringToFrontOnceAllShown()
{
    auto *poll = new QTimer(m_mainForm);
    poll->setInterval(10);
    auto attempts = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, m_mainForm,
                     [this, poll, attempts]
                     {
                         const bool allShown = std::all_of(
                             m_forms.begin(), m_forms.end(),
                             [](const TForm *form) {
                                 return !form->isVisible() ||
                                        (form->windowHandle() && form->windowHandle()->isExposed());
                             });
                         if (!allShown && ++*attempts < 300)
                             return;
                         BringToFront(m_mainForm);
                         poll->deleteLater();
                         poll->stop();
                     });
    poll->start();
}

void TApplication::RestoreMinimisedForms()
{
    for (TForm *form : m_forms)
        if (form != m_mainForm && form->isVisible() && form->isMinimized())
            form->showNormal();
}

void TApplication::Terminate()
{
    if (m_terminated)
        return;
    m_terminated = true;
    // Queued, so that the events already waiting are still dispatched before the loop ends.
    // exit rather than quit: Qt's quit would first ask every window to close.
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}
