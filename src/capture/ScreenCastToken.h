#pragma once

#include <QString>
#include <QVariantMap>

namespace capture
{

// The screen-cast portal's restore token, kept in the user's settings so that the desktop asks
// for permission once and not at every start. The portal hands out a new token with every
// session it starts, and the old one is spent: keep the newest.
class ScreenCastToken
{
  public:
    // settingsFile empty: the user's own settings of this program.
    explicit ScreenCastToken(QString settingsFile = {});

    QString Load() const;
    void Save(const QString &token) const;
    void Forget() const;

    // SelectSources' options: one monitor, kept until revoked (persist mode 2), the saved
    // token if there is one, and the pointer left out when the portal can.
    static QVariantMap SelectSourcesOptions(const QString &token, unsigned availableCursorModes,
                                            const QString &handleToken);

  private:
    QString m_file;
};

} // namespace capture
