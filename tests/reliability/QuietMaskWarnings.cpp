#include "QuietMaskWarnings.h"

#include <QString>

namespace
{
QtMessageHandler previousHandler = nullptr;

void DropMaskWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg &&
        message == QLatin1String("This plugin does not support setting window masks"))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}
} // namespace

QuietMaskWarnings::QuietMaskWarnings() : m_previous(qInstallMessageHandler(DropMaskWarning))
{
    previousHandler = m_previous;
}

QuietMaskWarnings::~QuietMaskWarnings()
{
    qInstallMessageHandler(m_previous);
    previousHandler = nullptr;
}
