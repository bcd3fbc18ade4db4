#pragma once

#include "MainForm.h"
#include "SparvelMaskControls.h"
#include "forms/Application.h"
#include "guide/GuideState.h"
#include "guide/OverlayPlacement.h"
#include "live/GuideWindows.h"

#include <QImage>
#include <QStringList>
#include <memory>

// What the forms' handlers did, in order, as "Form.Handler" lines.
QStringList &HandlerLog();

// Where the overlay's creation handler left it, and the shared variables (or-ed) before it.
extern guide::Point CreatedAt;
extern int SharedVariablesBeforeCreation;

struct DrawRecord
{
    int coarse;
    int fine;
};

// Runs the real start-up (both forms created through the application object, recording
// every handler) and tears it all down again, so that each test starts from the defaults.
class AppFixture
{
  public:
    AppFixture();
    ~AppFixture();

    // What the forms show; fresh for each fixture.
    guide::GuideState guideState;
    // Every completed redraw of the guide, with the angles it was drawn at.
    std::vector<DrawRecord> draws;

    // The forms as the focus reading is given them.
    static live::GuideWindows Windows();

    // The overlay's picture as the canvas holds it.
    QImage Picture() const;
    // What a full redraw of the current state gives, drawn on a fresh canvas.
    QImage FreshPicture() const;
    // Dispatches waiting events the way the loop would.
    static void ProcessEvents();

  private:
    std::unique_ptr<TApplication> m_application;
};
