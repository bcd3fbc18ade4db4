#include "RealForms.h"

#include "MainForm.h"
#include "SparvelMaskControls.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <sys/socket.h>
#include <xcb/xcb.h>

namespace
{
xcb_connection_t *Connection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// The server at the other end of the connection's local socket.
pid_t ServerPid()
{
    xcb_connection_t *connection = Connection();
    if (connection == nullptr)
        return 0;
    ucred peer{};
    socklen_t length = sizeof peer;
    const int socket = xcb_get_file_descriptor(connection);
    return getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 ? peer.pid : 0;
}

bool Exposed(const QWidget *window)
{
    return window->windowHandle() != nullptr && window->windowHandle()->isExposed();
}
} // namespace

RealForms::RealForms()
{
    m_application = std::make_unique<TApplication>();
    Application->Initialize();
    Application->CreateForm(Form1, m_guide);
    Application->CreateForm(Form2, m_guide);
    QElapsedTimer waited;
    waited.start();
    while (!(Exposed(Form1) && Exposed(Form2)) && waited.elapsed() < 10000)
        RunLoopFor(10);
    m_shown = Exposed(Form1) && Exposed(Form2);
    // The first paints and whatever they cause settle before anything is measured.
    RunLoopFor(200);
    RoundTrip();
    ProcessEvents();
}

RealForms::~RealForms()
{
    m_application.reset();
    Form1 = nullptr;
    Form2 = nullptr;
}

void RealForms::RoundTrip()
{
    xcb_connection_t *connection = Connection();
    if (connection == nullptr)
        return;
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

void RealForms::ProcessEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void RealForms::RunLoopFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

double RealForms::ServerCpuNanoseconds()
{
    static const pid_t server = ServerPid();
    if (server <= 0)
        return 0;
    // The first field of each thread's schedstat is its time on a CPU in nanoseconds.
    const QString tasks = QStringLiteral("/proc/%1/task").arg(server);
    double total = 0;
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    {
        QFile file(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        if (file.open(QIODevice::ReadOnly))
            total += file.readAll().split(' ').value(0).toDouble();
    }
    return total;
}
