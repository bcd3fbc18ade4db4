#pragma once

// Readable values in failure messages for the guide's small value types.
#include "guide/GuideGeometry.h"
#include "guide/OverlayPlacement.h"

#include <QMetaType>
#include <QTest>

Q_DECLARE_METATYPE(guide::Point)
Q_DECLARE_METATYPE(guide::NudgeBounds)
Q_DECLARE_METATYPE(guide::Offset)

namespace guide
{
inline char *toString(const Point &p)
{
    return QTest::toString(QStringLiteral("(%1, %2)").arg(p.x).arg(p.y));
}
inline char *toString(const Offset &o)
{
    return QTest::toString(QStringLiteral("(%1, %2)").arg(o.dx).arg(o.dy));
}
inline char *toString(const NudgeBounds &b)
{
    return QTest::toString(QStringLiteral("top %1..%2, left %3..%4")
                               .arg(b.minTop)
                               .arg(b.maxTop)
                               .arg(b.minLeft)
                               .arg(b.maxLeft));
}
} // namespace guide
