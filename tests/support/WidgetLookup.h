#pragma once

#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

// Widgets of a window as a user finds them: by name, or by the text on them.
template <typename T> T *Find(const QWidget &parent, const char *name)
{
    T *widget = parent.findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no widget named %s", name);
    return widget;
}

inline QPushButton *Button(const QWidget &parent, const QString &text)
{
    for (QPushButton *button : parent.findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    qFatal("no button %s", qPrintable(text));
}

inline QRadioButton *Radio(const QWidget &parent, const QString &text)
{
    for (QRadioButton *radio : parent.findChildren<QRadioButton *>())
        if (radio->text() == text)
            return radio;
    qFatal("no radio button %s", qPrintable(text));
}
