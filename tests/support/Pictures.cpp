#include "Pictures.h"

#include "SparvelMaskControls.h"

#include <QWidget>

QRegion NonWhite(const QImage &picture)
{
    constexpr QRgb white = 0xFFFFFFu;
    QRegion region;
    for (int y = 0; y < picture.height(); ++y)
    {
        const auto *row = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width();)
        {
            if ((row[x] & 0xFFFFFFu) == white)
            {
                ++x;
                continue;
            }
            const int start = x;
            while (x < picture.width() && (row[x] & 0xFFFFFFu) != white)
                ++x;
            region += QRect(start, y, x - start, 1);
        }
    }
    return region;
}

QPoint CentreInPanel(const QWidget *control)
{
    return control->mapTo(Form2, control->rect().center());
}
