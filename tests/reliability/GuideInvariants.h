#pragma once

#include <QString>
#include <Qt>

class AppFixture;

// What must hold whatever the user or the program has just done. Each check returns what is
// wrong, or an empty string when all is well.
class GuideInvariants
{
  public:
    // Watches the coarse slider's reports from now on, to see fine at 0 after each one.
    explicit GuideInvariants(AppFixture &app);

    // Cheap enough for after every event: where the overlay is, the labels, the speed, the
    // guide's size, the nudge once every button is up, fine after coarse reports.
    QString State(Qt::MouseButtons held) const;
    // The picture, the see-through shape and what the screen shows, against a full redraw.
    QString PictureAndShape() const;

    int CoarseReports() const { return m_coarseReports; }

  private:
    QString Placement() const;
    QString Colours() const;
    QString Speed() const;
    QString GuideSize() const;
    QString Nudge(Qt::MouseButtons held) const;

    AppFixture &m_app;
    int m_coarseReports = 0;
    QString m_fineAfterCoarse;
};
