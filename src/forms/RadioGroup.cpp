/*
 * Keeps a column of radio buttons whose ids are their positions in the item list. m_lastIndex
 * holds the selection while the buttons are rebuilt and tells a real change from a repeated click.
 */
#include "RadioGroup.h"

#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(QWidget *parent) : QGroupBox(parent)
{
    auto *column = new QVBoxLayout(this);
    // Items spread over the height, 6 pixels clear of the top and bottom edges.
    column->setContentsMargins(2, 6, 0, 6);
    column->setSpacing(0);
    connect(&m_buttons, &QButtonGroup::idClicked, this,
            [this](int index)
            {
                // idClicked also comes when the selected button is clicked again; OnClick runs
                // only for a different item.
                if (index == m_lastIndex)
                    return;
                m_lastIndex = index;
                if (OnClick)
                    OnClick(this);
            });
}

void TRadioGroup::SetItems(const QStringList &items)
{
    for (QAbstractButton *button : m_buttons.buttons())
        delete button;
    m_items = items;
    for (int i = 0; i < items.size(); ++i)
    {
        auto *button = new QRadioButton(items[i], this);
        m_buttons.addButton(button, i);
        layout()->addWidget(button);
    }
    // A layout may choose the item before it names the items.
    SetItemIndex(m_lastIndex);
}

int TRadioGroup::ItemIndex() const
{
    return m_buttons.checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton *button = m_buttons.button(index))
        button->setChecked(true);
    // With no buttons yet the index is kept for SetItems: 2 set early selects the third item
    // later. Otherwise an index without a button leaves the selection as it was.
    m_lastIndex = m_buttons.buttons().isEmpty() ? index : ItemIndex();
}

void TRadioGroup::SetTextHeight(int pixels)
{
    QFont f = font();
    f.setPixelSize(pixels);
    setFont(f);
}
