#pragma once

#include "Events.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

// A group of radio buttons in one column, spread evenly over the group's height. Its click
// handler runs when the user selects another item.
class TRadioGroup : public QGroupBox
{
    Q_OBJECT
    Q_PROPERTY(QStringList items READ Items WRITE SetItems)
    Q_PROPERTY(int itemIndex READ ItemIndex WRITE SetItemIndex)
    Q_PROPERTY(int textHeight READ TextHeight WRITE SetTextHeight)

  public:
    explicit TRadioGroup(QWidget *parent = nullptr);

    TNotifyEvent OnClick;

    QStringList Items() const { return m_items; }
    void SetItems(const QStringList &items);
    int ItemIndex() const;
    void SetItemIndex(int index);
    int TextHeight() const { return font().pixelSize(); }
    void SetTextHeight(int pixels);

  private:
    QStringList m_items;
    QButtonGroup m_buttons;
    int m_lastIndex = -1;
};
