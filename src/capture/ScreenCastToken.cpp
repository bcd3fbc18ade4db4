#include "capture/ScreenCastToken.h"

#include <QSettings>
#include <memory>

namespace capture
{

namespace
{
const QString TokenKey = QStringLiteral("screenCast/restoreToken");

constexpr unsigned MonitorSource = 1;
constexpr unsigned PersistUntilRevoked = 2;
constexpr unsigned CursorHidden = 1;

std::unique_ptr<QSettings> OpenSettings(const QString &file)
{
    if (file.isEmpty())
        return std::make_unique<QSettings>(QStringLiteral("sparvel-mask-guide"),
                                           QStringLiteral("sparvel-mask-guide"));
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}
} // namespace

ScreenCastToken::ScreenCastToken(QString settingsFile) : m_file(std::move(settingsFile)) {}

QString ScreenCastToken::Load() const
{
    return OpenSettings(m_file)->value(TokenKey).toString();
}

void ScreenCastToken::Save(const QString &token) const
{
    if (token.isEmpty())
        return;
    OpenSettings(m_file)->setValue(TokenKey, token);
}

void ScreenCastToken::Forget() const
{
    OpenSettings(m_file)->remove(TokenKey);
}

QVariantMap ScreenCastToken::SelectSourcesOptions(const QString &token,
                                                  unsigned availableCursorModes,
                                                  const QString &handleToken)
{
    QVariantMap options{{QStringLiteral("handle_token"), handleToken},
                        {QStringLiteral("types"), MonitorSource},
                        {QStringLiteral("multiple"), false},
                        {QStringLiteral("persist_mode"), PersistUntilRevoked}};
    if (!token.isEmpty())
        options.insert(QStringLiteral("restore_token"), token);
    if (availableCursorModes & CursorHidden)
        options.insert(QStringLiteral("cursor_mode"), CursorHidden);
    return options;
}

} // namespace capture
