#include "Form.h"

#include "Application.h"
#include "PaintBox.h"
#include "Screen.h"
#include "WindowSystem.h"
#include "guide/OverlayPlacement.h"

#include <QCloseEvent>
#include <QMoveEvent>
#include <algorithm>

TForm::TForm() = default;

void TForm::SetLeft(int value)
{
    MoveTo(value, m_top);
}

void TForm::SetTop(int value)
{
    MoveTo(m_left, value);
}

void TForm::MoveTo(int left, int top)
{
    m_left = left;
    m_top = top;
    constexpr std::size_t longestBacklog = 4096;
    if (m_unconfirmedMoves.size() == longestBacklog)
        m_unconfirmedMoves.pop_front();
    m_unconfirmedMoves.emplace_back(left, top);
    // Qt reports the move at once, from inside move(); that is not the window system's word.
    m_movingItself = true;
    move(left, top);
    m_movingItself = false;
}

// The window system confirms each move later, sometimes after newer ones were made; Qt passes
// on only the confirmations that differ from the newest position. A position this form never
// asked for was made outside it (a window manager's Alt+drag, say): from then
// on Left and Top are that position, so that nudging goes on from where the window is.
void TForm::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (m_movingItself)
        return;
    const QPoint now = pos();
    const auto asked = std::find(m_unconfirmedMoves.begin(), m_unconfirmedMoves.end(), now);
    if (asked != m_unconfirmedMoves.end())
    {
        m_unconfirmedMoves.erase(m_unconfirmedMoves.begin(), asked + 1);
        return;
    }
    if (!isVisible() || now == QPoint(m_left, m_top))
        return;
    m_left = now.x();
    m_top = now.y();
    m_unconfirmedMoves.clear();
}

void TForm::SetWidth(int value)
{
    if (value == width())
        return;
    resize(value, height());
    SizeChanged();
}

void TForm::SetHeight(int value)
{
    if (value == height())
        return;
    resize(width(), value);
    SizeChanged();
}

void TForm::SizeChanged()
{
    AlignClientChildren();
    if (m_resizeHeldBack)
        return;
    if (OnResize)
        OnResize(this);
}

// Children marked align=alClient in the layout always cover the whole client area.
void TForm::AlignClientChildren()
{
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->property("align").toString() == QLatin1String("alClient"))
            child->setGeometry(rect());
}

void TForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    AlignClientChildren();
}

// The main window's task-bar entry is the whole application's: bringing the application back
// through it brings back a minimised control panel too.
void TForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() &&
        Application->MainForm() == this)
        Application->RestoreMinimisedForms();
}

void TForm::RunCreation()
{
    LoadLayout();
    m_left = x();
    m_top = y();
    AlignClientChildren();
    m_resizeHeldBack = true;
    if (OnCreate)
        OnCreate(this);
    m_resizeHeldBack = false;
}

void TForm::ShowAfterCreation()
{
    // The resize notification held back during creation comes first.
    if (OnResize)
        OnResize(this);
    PlaceByPosition();
    // Qt creates the native window when the form is shown. Creating it any earlier would
    // fix the panel's position before its frame is known, and nothing here needs it sooner.
    if (OnShow)
        OnShow(this);
    if (Application->MainForm() != nullptr)
        KeepOffTaskBar(this);
    PlaceOuterCorner(this, m_left, m_top);
    show();
    activateWindow();
}

void TForm::PlaceByPosition()
{
    switch (Position)
    {
    case poScreenCenter:
    {
        const guide::Point p = guide::ScreenCentredOn(Screen->Area(), Width(), Height());
        SetLeft(p.x);
        SetTop(p.y);
        break;
    }
    case poMainFormCenter:
        if (const TForm *main = Application->MainForm())
        {
            SetLeft(main->Left() + (main->Width() - Width()) / 2);
            SetTop(main->Top() + (main->Height() - Height()) / 2);
        }
        break;
    case poDesigned:
        break;
    }
}

void TForm::closeEvent(QCloseEvent *event)
{
    const bool isMain = Application->MainForm() == this;
    TCloseAction action = isMain ? TCloseAction::caFree : TCloseAction::caHide;
    if (OnClose)
        OnClose(this, action);
    switch (action)
    {
    case TCloseAction::caNone:
        event->ignore();
        break;
    case TCloseAction::caHide:
        event->accept();
        break;
    case TCloseAction::caMinimize:
        event->ignore();
        showMinimized();
        break;
    case TCloseAction::caFree:
        if (isMain)
        {
            // The main window stays until the application object goes; closing it ends the run.
            event->ignore();
            Application->Terminate();
        }
        else
        {
            event->accept();
            deleteLater();
        }
        break;
    }
}

void TForm::SetColourKey(TColor key)
{
    m_colourKeyed = true;
    m_colourKey = ArgbFromPlainColour(key);
    KeyedContentChanged();
}

void TForm::KeyedContentChanged()
{
    if (!m_colourKeyed)
        return;
    // The form's own background is the key colour, so only its paint boxes can show.
    QRegion opaque;
    for (TPaintBox *box : findChildren<TPaintBox *>(Qt::FindDirectChildrenOnly))
    {
        const guide::PixelScale scale = box->Scale();
        const QPoint origin(scale.ToDevice(box->x()), scale.ToDevice(box->y()));
        opaque += box->DeviceRegionOtherThan(m_colourKey).translated(origin);
    }
    m_windowShape = opaque;
    SetWindowShape(this, m_windowShape);
}
